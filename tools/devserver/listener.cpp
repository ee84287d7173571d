#include "devserver/listener.h"

#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <type_traits>

#include "devserver/connection.h"
#include "platform/strings.h"

namespace devserver {

void StopSignal::Raise() {
  {
    std::lock_guard lock(mutex_);
    raised_ = true;
  }
  cv_.notify_all();
}

bool StopSignal::WaitFor(std::chrono::milliseconds d) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, d, [this] { return raised_; });
}

namespace {

// The HTTP layer listens with a backlog of 5, too short for a burst of connections: these expose
// the socket so that Bind can raise it (listening again on a listening socket only updates the
// backlog). They also serve each connection themselves, because the HTTP layer bounds each read
// only: a client sending a byte now and then would hold a worker for ever.
template <class Base>
struct Exposed : Base {
  using Base::Base;
  int Socket() const { return this->svr_sock_; }

  std::chrono::milliseconds requestDeadline{10000};

 private:
  bool process_and_close_socket(int sock) override {
    ConnectionLimits limits{.keepAlive = std::chrono::seconds(this->keep_alive_timeout_sec_),
                            .readTimeout = std::chrono::seconds(this->read_timeout_sec_),
                            .writeTimeout = std::chrono::seconds(this->write_timeout_sec_),
                            .requestDeadline = requestDeadline,
                            .maxRequests = this->keep_alive_max_count_};
    SSL_CTX* tls = nullptr;
    if constexpr (std::is_base_of_v<httplib::SSLServer, Base>) tls = this->ssl_context();
    ServeConnection(
        sock, tls, limits, [this] { return this->svr_sock_ == INVALID_SOCKET; },
        [this](httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
          return this->process_request(stream, closeConnection, connectionClosed, nullptr);
        });
    return true;
  }
};
using PlainServer = Exposed<httplib::Server>;
using TlsServer = Exposed<httplib::SSLServer>;

// Loads the PEM certificate (with any chain after it) and key into the TLS context.
bool useCertificate(SSL_CTX& ctx, const CertificateSet& certs) {
  SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
  BIO* bio = BIO_new_mem_buf(certs.certPem.data(), static_cast<int>(certs.certPem.size()));
  X509* leaf = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  bool ok = leaf != nullptr && SSL_CTX_use_certificate(&ctx, leaf) == 1;
  X509_free(leaf);
  while (X509* extra = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
    if (SSL_CTX_add_extra_chain_cert(&ctx, extra) != 1) X509_free(extra);
  }
  BIO_free(bio);
  bio = BIO_new_mem_buf(certs.keyPem.data(), static_cast<int>(certs.keyPem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  ok = ok && key != nullptr && SSL_CTX_use_PrivateKey(&ctx, key) == 1 && SSL_CTX_check_private_key(&ctx) == 1;
  EVP_PKEY_free(key);
  BIO_free(bio);
  return ok;
}

Code codeForStatus(int status) {
  switch (status) {
    case 401:
      return Code::Unauthenticated;
    case 403:
      return Code::PermissionDenied;
    case 404:
      return Code::NotFound;
    case 405:
    case 501:
      return Code::Unimplemented;
    default:
      return status >= 500 ? Code::Internal : Code::InvalidArgument;
  }
}

// Names the rule behind a faulted answer.
constexpr const char* kFaultHeader = "X-Devserver-Fault";

std::string messageForStatus(int status, std::size_t limit) {
  if (status == 413) return "the request body exceeds the limit of " + std::to_string(limit) + " bytes";
  if (status == 400) return "malformed request";
  if (status == 404) return "no such path";
  return "request refused with status " + std::to_string(status);
}

void putReply(httplib::Response& res, const Reply& reply, const std::optional<FaultRule>& fault) {
  res.status = reply.status;
  if (fault) res.set_header(kFaultHeader, fault->id);
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  auto action = fault ? fault->action : FaultRule::Action::Respond;
  std::size_t keep = fault && fault->keepBytes ? *fault->keepBytes : reply.body.size() / 2;
  keep = std::min(keep, reply.body.size());
  if (action == FaultRule::Action::Close && !reply.body.empty()) {
    auto body = std::make_shared<std::string>(reply.body);
    // The full length is announced, part of it sent, and then the connection is dropped.
    res.set_content_provider(body->size(), reply.contentType,
                             [body, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                               if (offset == 0 && keep > 0) sink.write(body->data(), keep);
                               return false;
                             });
  } else if (action == FaultRule::Action::Truncate) {
    res.set_content(reply.body.substr(0, keep), reply.contentType);
  } else {
    res.set_content(reply.body, reply.contentType);
  }
}

}  // namespace

Listener::Listener(ListenerWiring wiring, const CertificateSet* tls) : wiring_(std::move(wiring)) {
  if (tls != nullptr) {
    CertificateSet certs = *tls;
    auto tlsServer = std::make_unique<TlsServer>([certs](SSL_CTX& ctx) { return useCertificate(ctx, certs); });
    tlsServer->requestDeadline = wiring_.options->requestDeadline;
    socket_ = [s = tlsServer.get()] { return s->Socket(); };
    http_ = std::move(tlsServer);
  } else {
    auto plain = std::make_unique<PlainServer>();
    plain->requestDeadline = wiring_.options->requestDeadline;
    socket_ = [s = plain.get()] { return s->Socket(); };
    http_ = std::move(plain);
  }
  http_->set_tcp_nodelay(true);
  int threads = wiring_.options->workerThreads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
  http_->set_payload_max_length(wiring_.options->maxBodyBytes);
  http_->set_keep_alive_max_count(1000);
  http_->set_keep_alive_timeout(wiring_.options->keepAliveSeconds);
  auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  // Bodies are read here rather than by the HTTP layer, which bounds only those with a length.
  auto withBody = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
    handleWithBody(req, res, reader);
  };
  http_->Get(".*", h).Post(".*", h).Put(".*", h).Patch(".*", h).Delete(".*", h).Options(".*", h);
  http_->Post(".*", withBody).Put(".*", withBody).Patch(".*", withBody).Delete(".*", withBody);
  http_->set_error_handler(
      httplib::Server::HandlerWithResponse([this](const httplib::Request& req, httplib::Response& res) {
        // Requests refused by the HTTP layer itself (oversized, unparsable) get a status body too;
        // a fault's answer goes out as the rule says, an empty body included.
        if (!res.body.empty() || res.has_header(kFaultHeader)) return httplib::Server::HandlerResponse::Unhandled;
        res.set_content(
            RpcStatusBody(codeForStatus(res.status), messageForStatus(res.status, wiring_.options->maxBodyBytes)),
            "application/json");
        wiring_.log->Append({wiring_.options->clock(), wiring_.name, req.method, req.path, "", {}, "", res.status});
        return httplib::Server::HandlerResponse::Handled;
      }));
  http_->set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(RpcStatusBody(Code::Internal, "internal error"), "application/json");
  });
}

Listener::~Listener() { Stop(); }

platform::Result<int> Listener::Bind(const std::string& host, int port) {
  if (!http_->is_valid()) return platform::Fail(platform::NewError("cannot set up TLS with the certificate and key"));
  if (port == 0) {
    port = http_->bind_to_any_port(host);
    if (port <= 0) return platform::Fail(platform::NewError("cannot listen on " + host));
  } else if (!http_->bind_to_port(host, port)) {
    return platform::Fail(platform::NewError("cannot listen on " + host + ":" + std::to_string(port)));
  }
  ::listen(socket_(), SOMAXCONN);
  return port;
}

void Listener::Run() {
  thread_ = std::thread([this] {
    http_->listen_after_bind();
    exited_ = true;
  });
  // The HTTP layer ignores a stop that comes before its accept loop runs, which would leave the
  // thread accepting forever; so Run returns only once the loop is up.
  while (!http_->is_running() && !exited_) std::this_thread::sleep_for(std::chrono::microseconds(50));
}

void Listener::Stop() {
  if (!thread_.joinable()) return;
  http_->stop();
  thread_.join();
}

Call Listener::makeCall(const httplib::Request& req, LoggedRequest& entry, bool& malformed) const {
  Call call;
  call.method = req.method;
  std::string_view target = req.target;
  entry = {wiring_.options->clock(),      wiring_.name, req.method, std::string(target.substr(0, target.find('?'))),
           std::string(RawQuery(target)), {},           req.body,   0};
  for (const auto& [name, value] : req.headers) {
    // The HTTP layer adds the connection's addresses as headers; the client sent none of them.
    if (name == "LOCAL_ADDR" || name == "LOCAL_PORT" || name == "REMOTE_ADDR" || name == "REMOTE_PORT") continue;
    entry.headers.emplace_back(name, value);
    call.headers.emplace(platform::ToLower(name), value);
  }
  auto segments = PathSegments(target);
  auto query = ParseForm(RawQuery(target));
  malformed = !segments || !query;
  if (!malformed) {
    call.segments = std::move(*segments);
    call.query = std::move(*query);
  }
  call.body = req.body;
  return call;
}

void Listener::handleWithBody(const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& reader) const {
  const std::size_t limit = wiring_.options->maxBodyBytes;
  std::string body;
  std::size_t received = 0;
  bool tooLarge = false;
  // Form parts are not used by any endpoint; they count against the limit all the same.
  const bool keep = !req.is_multipart_form_data();
  auto take = [&](const char* data, std::size_t n) {
    if (n > limit - received) {
      tooLarge = true;
      return false;
    }
    received += n;
    if (keep) body.append(data, n);
    return true;
  };
  bool read = keep ? reader(take) : reader([](const httplib::MultipartFormData&) { return true; }, take);
  if (!read) {
    // The rest of the body cannot be skipped without reading it, so the connection ends with the
    // answer; its status body comes from the error handler.
    if (tooLarge) res.status = 413;
    if (res.status < 400) res.status = 400;
    res.set_header("Connection", "close");
    CloseAfterThisAnswer();
    return;
  }
  httplib::Request withBody = req;
  withBody.body = std::move(body);
  handle(withBody, res);
}

void Listener::handle(const httplib::Request& req, httplib::Response& res) const {
  LoggedRequest entry;
  bool malformed = false;
  Call call = makeCall(req, entry, malformed);
  Reply reply;
  std::optional<FaultRule> fault;
  if (malformed) {
    reply = BadRequest("malformed escape in the request path or query");
  } else if (!call.segments.empty() && call.segments.front() == "devserver") {
    reply = wiring_.control->Dispatch(call);
  } else {
    fault = wiring_.faults->Take(req.method, entry.path);
    if (fault && fault->delay.count() > 0) wiring_.stop->WaitFor(fault->delay);
    if (fault && fault->status != 0) {
      reply = Reply{fault->status, fault->contentType, fault->body, {}};
    } else {
      reply = wiring_.routes->Dispatch(call);
    }
  }
  entry.status = reply.status;
  // Logged before the answer is written, so a client that has its answer finds its request.
  wiring_.log->Append(std::move(entry));
  putReply(res, reply, fault);
}

}  // namespace devserver
