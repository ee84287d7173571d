/*
 * Serves one HTTP/1.x request on a connection and sends back one plain-text answer. ServeOne
 * leads: readHead gathers bytes up to the empty line, ParseHead turns them into a RequestHead, the
 * path and body size are checked, skipBody drains the body, and only then does the handler run.
 * The parsing helpers report trouble as a status, 0 meaning sound, which ServeOne sends with an
 * empty body. A connection that ends or times out while the request is still arriving gets no
 * answer.
 */
#include "platform/http/local_request.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <fmt/format.h>

#include "platform/http/url.h"
#include "platform/strings.h"

namespace platform::http::local {

namespace {

struct Reason {
  int status;
  std::string_view text;
};

constexpr Reason kReasons[] = {
    {100, "Continue"},
    {200, "OK"},
    {201, "Created"},
    {204, "No Content"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {307, "Temporary Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {411, "Length Required"},
    {413, "Payload Too Large"},
    {431, "Request Header Fields Too Large"},
    {500, "Internal Server Error"},
    {503, "Service Unavailable"},
    {505, "HTTP Version Not Supported"},
};

// A status missing from the table gives an empty phrase, so a handler may return any code; the
// status line then ends in a space after the number.
std::string_view reasonOf(int status) {
  for (const Reason& r : kReasons) {
    if (r.status == status) return r.text;
  }
  return {};
}

// The characters of a method or a header field name.
bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
  });
}

// Without the cast, bytes from 0x80 up would be negative where char is signed and count as
// controls, refusing UTF-8 text.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The next line of head without its line end; head must hold one.
std::string_view nextLine(std::string_view& head) {
  const std::size_t end = head.find('\n');
  std::string_view line = head.substr(0, end);
  // With no line end, end + 1 would wrap to 0 and head would never advance, so callers search for
  // '\n' first.
  head.remove_prefix(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

// Method, target and version, each separated by one space. 0 when it is sound, else the status
// to refuse it with.
int parseRequestLine(std::string_view line, RequestHead& head) {
  const std::size_t first = line.find(' ');
  // The version takes everything after the second space, so "GET /a b HTTP/1.1" yields the version
  // "b HTTP/1.1" and fails the size check below.
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos) return 400;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!isToken(method) || target.empty()) return 400;
  if (std::any_of(target.begin(), target.end(), [](char c) { return c == ' ' || isControl(c); })) return 400;
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The size comes first so that the indexing stays in range. "HTTP/1.x" is malformed and gets
  // 400, while "HTTP/2.0" is well formed and gets 505.
  const bool numbered = version.size() == 8 && version.starts_with("HTTP/") && digit(version[5]) && version[6] == '.' &&
                        digit(version[7]);
  if (!numbered) return 400;
  if (version[5] != '1') return 505;
  head.method = method;
  head.target = target;
  return 0;
}

// Digits only; a length too large to count is as good as infinite.
bool parseLength(std::string_view text, std::size_t& length) {
  // Checked up front because from_chars stops at the first non-digit and would take "12x" as 12.
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), length);
  // from_chars leaves length untouched on overflow; the maximum makes ServeOne refuse the body
  // with 413.
  if (ec == std::errc::result_out_of_range) length = std::numeric_limits<std::size_t>::max();
  return true;
}

int parseField(std::string_view line, RequestHead& head, bool& lengthSeen) {
  const std::size_t colon = line.find(':');
  // A line that starts with white space continues the one before it, which HTTP/1.1 no longer
  // allows; isToken refuses it along with every other malformed name.
  if (colon == std::string_view::npos || !isToken(line.substr(0, colon))) return 400;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trim(line.substr(colon + 1));
  if (std::any_of(value.begin(), value.end(), [](char c) { return c != '\t' && isControl(c); })) return 400;
  if (EqualFold(name, "Content-Length")) {
    std::size_t length = 0;
    // A repeated Content-Length must agree with the first: 5 and 5 pass, 5 and 6 get 400, since
    // the end of the body would be ambiguous.
    if (!parseLength(value, length) || (lengthSeen && length != head.contentLength)) return 400;
    head.contentLength = length;
    lengthSeen = true;
  } else if (EqualFold(name, "Transfer-Encoding")) {
    head.transferCoded = true;
  } else if (EqualFold(name, "Expect")) {
    head.expectContinue = EqualFold(value, "100-continue");
  }
  return 0;
}

enum class HeadRead { Complete, TooLarge, Dropped };

// Reads into buffer until it holds the whole head (its length in headLength), within kHeadLimit.
HeadRead readHead(Connection& c, std::string& buffer, std::size_t& headLength) {
  // Kept across reads, so finished lines are not scanned again; only an unfinished last line is.
  std::size_t lineStart = 0;
  while (true) {
    for (std::size_t end = buffer.find('\n', lineStart); end != std::string::npos; end = buffer.find('\n', lineStart)) {
      const std::string_view line(buffer.data() + lineStart, end - lineStart);
      lineStart = end + 1;
      if (line.empty() || line == "\r") {
        headLength = lineStart;
        return HeadRead::Complete;
      }
    }
    // Tested after the scan, so a head of exactly kHeadLimit bytes still completes. It also keeps
    // the size passed to Read above zero.
    if (buffer.size() >= kHeadLimit) return HeadRead::TooLarge;
    char chunk[4096];
    const ssize_t r = c.Read(chunk, std::min(sizeof chunk, kHeadLimit - buffer.size()));
    if (r <= 0) return HeadRead::Dropped;
    // The chunk may run past the head; ServeOne counts those extra bytes as body.
    buffer.append(chunk, static_cast<std::size_t>(r));
  }
}

// Reads the rest of a body of which `have` bytes have arrived with the head, and discards it.
bool skipBody(Connection& c, const RequestHead& head, std::size_t have) {
  // More bytes than the declared length may have arrived; returning here also keeps the
  // subtraction below from wrapping.
  if (have >= head.contentLength) return true;
  // Such a client may hold its body back until this interim answer arrives, so reading first could
  // wait until the deadline.
  if (head.expectContinue && !c.WriteAll("HTTP/1.1 100 Continue\r\n\r\n")) return false;
  while (have < head.contentLength) {
    char chunk[4096];
    const ssize_t r = c.Read(chunk, std::min(sizeof chunk, head.contentLength - have));
    if (r <= 0) return false;
    have += static_cast<std::size_t>(r);
  }
  return true;
}

LocalAnswer callHandler(const LocalHandler& handler, const Values& query) {
  try {
    return handler(query);
  } catch (...) {
    // On a connection thread of its own, an exception would end the program.
    return {500, ""};
  }
}

void answer(Connection& c, int status, std::string_view body, bool withBody) {
  // The result of the write is ignored because the connection ends after this answer either way.
  c.WriteAll(FormatAnswer(status, body, withBody));
}

}  // namespace

std::expected<RequestHead, int> ParseHead(std::string_view head) {
  RequestHead parsed;
  if (head.find('\n') == std::string_view::npos) return std::unexpected(400);
  if (int refused = parseRequestLine(nextLine(head), parsed)) return std::unexpected(refused);
  bool lengthSeen = false;
  while (head.find('\n') != std::string_view::npos) {
    const std::string_view line = nextLine(head);
    // The empty line is the only way to succeed; a head that runs out before it falls through to
    // 400.
    if (line.empty()) return parsed;
    if (int refused = parseField(line, parsed, lengthSeen)) return std::unexpected(refused);
  }
  return std::unexpected(400);
}

std::string FormatAnswer(int status, std::string_view body, bool withBody) {
  return fmt::format(
      "HTTP/1.1 {} {}\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\nConnection: close\r\n\r\n{}",
      status, reasonOf(status), body.size(), withBody ? body : std::string_view());
}

void ServeOne(Connection& c, std::string_view path, const LocalHandler& handler) {
  std::string buffer;
  std::size_t headLength = 0;
  switch (readHead(c, buffer, headLength)) {
    case HeadRead::Dropped:
      return;
    case HeadRead::TooLarge:
      return answer(c, 431, "", true);
    case HeadRead::Complete:
      break;
  }
  // Cut at headLength so that body bytes already in the buffer are not parsed as fields.
  auto head = ParseHead(std::string_view(buffer).substr(0, headLength));
  if (!head) return answer(c, head.error(), "", true);
  const bool withBody = head->method != "HEAD";
  // A view into the string owned by head, which must therefore outlive target and its use for the
  // query below.
  const std::string_view target = head->target;
  // Split before decoding, so an encoded "%3F" stays part of the path instead of starting the
  // query.
  const std::size_t mark = target.find('?');
  // Compared decoded, the way the path of a URL is meant ("/a%62" is "/ab").
  auto decoded = PathUnescape(target.substr(0, mark));
  if (!decoded || *decoded != path) return answer(c, 404, "", withBody);
  if (head->transferCoded) return answer(c, 411, "", withBody);
  if (head->contentLength > kBodyLimit) return answer(c, 413, "", withBody);
  // The body is drained before answering, because closing a socket with unread data can reset the
  // connection and lose the answer.
  if (!skipBody(c, *head, buffer.size() - headLength)) return;
  // Without a '?', mark + 1 would wrap to 0 and the whole target would be parsed as the query.
  auto query = ParseQuery(mark == std::string_view::npos ? std::string_view() : target.substr(mark + 1));
  const LocalAnswer a = query ? callHandler(handler, *query) : LocalAnswer{400, query.error().Text() + "\n"};
  answer(c, a.status, a.body, withBody);
}

}  // namespace platform::http::local
