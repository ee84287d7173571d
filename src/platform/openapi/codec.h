#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json/writer.h"
#include "platform/openapi/date_time.h"
#include "platform/openapi/enum.h"
#include "platform/openapi/formats.h"
#include "platform/openapi/json_in.h"
#include "platform/openapi/table.h"
#include "platform/openapi/validation.h"

namespace platform::openapi {

// A list of records held by reference; absent (null) and empty are different values.
template <class T>
using List = std::optional<std::vector<std::shared_ptr<T>>>;

// A list of texts; absent (null) and empty are different values.
using StringList = std::optional<std::vector<std::string>>;

// A record: a plain struct whose static Fields() returns its field table.
template <class T>
concept Model = requires {
  { T::Fields() } -> std::same_as<const TableOps&>;
};

// How one member type is written, read, checked and shown. Every codec offers:
//   kAlwaysWritten   the key is written even when "written if set" was asked for
//   IsEmpty(v)       left out when written if set
//   IsZero(v)        what a required check rejects
//   Encode(v, w), Decode(v, in), Check(v, name, formats, mode), Debug(v, out)
template <class T>
struct Codec;

// Scalars: empty is the zero value, nothing to check.
template <class T>
struct ScalarCodec {
  static constexpr bool kAlwaysWritten = false;
  static bool IsEmpty(const T& v) { return v == T{}; }
  static bool IsZero(const T& v) { return v == T{}; }
  static Error Check(const T&, std::string_view, const Formats&, CheckMode) { return {}; }
};

template <>
struct Codec<std::string> : ScalarCodec<std::string> {
  static void Encode(const std::string& v, json::Writer& w) { w.String(v); }
  static Error Decode(std::string& v, JsonIn& in) { return in.ReadString(v); }
  static void Debug(const std::string& v, std::string& out) { out += v; }
};

template <>
struct Codec<bool> : ScalarCodec<bool> {
  static void Encode(bool v, json::Writer& w) { w.Bool(v); }
  static Error Decode(bool& v, JsonIn& in) { return in.ReadBool(v); }
  static void Debug(bool v, std::string& out) { out += v ? "true" : "false"; }
};

template <>
struct Codec<std::int32_t> : ScalarCodec<std::int32_t> {
  static void Encode(std::int32_t v, json::Writer& w) { w.Int(v); }
  static Error Decode(std::int32_t& v, JsonIn& in) { return in.ReadInt32(v); }
  static void Debug(std::int32_t v, std::string& out) { out += std::to_string(v); }
};

template <>
struct Codec<std::int64_t> : ScalarCodec<std::int64_t> {
  static void Encode(std::int64_t v, json::Writer& w) { w.Int(v); }
  static Error Decode(std::int64_t& v, JsonIn& in) { return in.ReadInt64(v); }
  static void Debug(std::int64_t v, std::string& out) { out += std::to_string(v); }
};

// Date-times are always written; a set one must be valid for the "date-time" format.
template <>
struct Codec<DateTime> {
  static constexpr bool kAlwaysWritten = true;
  static bool IsEmpty(const DateTime&) { return false; }
  static bool IsZero(const DateTime& v) { return v.IsZero(); }
  static void Encode(const DateTime& v, json::Writer& w);
  static Error Decode(DateTime& v, JsonIn& in) { return in.ReadDateTime(v); }
  static Error Check(const DateTime& v, std::string_view name, const Formats& formats, CheckMode mode);
  static void Debug(const DateTime& v, std::string& out) { AppendDateTime(out, v); }
};

// A record held by value (a map's values).
template <Model T>
struct Codec<T> {
  static constexpr bool kAlwaysWritten = false;
  static bool IsEmpty(const T&) { return false; }
  static bool IsZero(const T& v) { return RecordIsZero(&v, T::Fields()); }
  static void Encode(const T& v, json::Writer& w) { EncodeRecord(&v, T::Fields(), w); }
  static Error Decode(T& v, JsonIn& in) { return in.ReadRecord(&v, T::Fields()); }
  static Error Check(const T& v, std::string_view name, const Formats& formats, CheckMode mode) {
    return WithPrefix(CheckRecord(&v, T::Fields(), formats, mode), name);
  }
  static void Debug(const T& v, std::string& out) { DebugRecord(&v, T::Fields(), out); }
};

// An enumeration value.
template <EnumType T>
struct Codec<T> {
  static constexpr bool kAlwaysWritten = false;
  static bool IsEmpty(const T& v) { return v.Value().empty(); }
  static bool IsZero(const T& v) { return v.Value().empty(); }
  static void Encode(const T& v, json::Writer& w) { w.String(v.Value()); }
  static Error Decode(T& v, JsonIn& in) {
    std::string text = v.Value();
    Error err = in.ReadString(text);
    v = T(std::move(text));
    return err;
  }
  static Error Check(const T& v, std::string_view name, const Formats& formats, CheckMode mode) {
    return mode == CheckMode::Full ? WithPrefix(v.Validate(&formats), name) : Error{};
  }
  static void Debug(const T& v, std::string& out) { out += v.Value(); }
};

// A record or enumeration held by reference, which may be absent (written as null).
template <class T>
struct Codec<std::shared_ptr<T>> {
  static constexpr bool kAlwaysWritten = false;
  static bool IsEmpty(const std::shared_ptr<T>& p) { return !p; }
  static bool IsZero(const std::shared_ptr<T>& p) { return !p; }
  static void Encode(const std::shared_ptr<T>& p, json::Writer& w) {
    if (p) {
      Codec<T>::Encode(*p, w);
    } else {
      w.Null();
    }
  }
  static Error Decode(std::shared_ptr<T>& p, JsonIn& in) {
    if constexpr (Model<T>) {
      // The kind is looked at once, and a record is made only for an object (null leaves
      // fresh empty).
      std::shared_ptr<T> fresh;
      Error err = in.ReadNewRecord(T::Fields(), [&fresh, &in] {
        fresh = std::allocate_shared<T>(ArenaAllocator<T>(&in.Arena()));
        return static_cast<void*>(fresh.get());
      });
      if (err) return err;
      p = std::move(fresh);
      return {};
    } else {
      auto isNull = in.TakeNull();
      if (!isNull) return isNull.error();
      if (*isNull) {
        p.reset();
        return {};
      }
      auto fresh = std::make_shared<T>();
      if (Error err = Codec<T>::Decode(*fresh, in)) return err;
      p = std::move(fresh);
      return {};
    }
  }
  static Error Check(const std::shared_ptr<T>& p, std::string_view name, const Formats& formats, CheckMode mode) {
    return p ? Codec<T>::Check(*p, name, formats, mode) : Error{};
  }
  static void Debug(const std::shared_ptr<T>& p, std::string& out) {
    if (!p) {
      out += "<nil>";
      return;
    }
    out += '&';
    Codec<T>::Debug(*p, out);
  }
};

// Lists: absent (null) and empty are told apart; written if set leaves out both.
template <class T>
struct Codec<std::optional<std::vector<T>>> {
  using List = std::optional<std::vector<T>>;
  static constexpr bool kAlwaysWritten = false;
  static bool IsEmpty(const List& l) { return !l || l->empty(); }
  static bool IsZero(const List& l) { return !l; }
  static void Encode(const List& l, json::Writer& w) {
    if (!l) {
      w.Null();
      return;
    }
    w.BeginArray();
    for (const T& item : *l) Codec<T>::Encode(item, w);
    w.EndArray();
  }
  static Error Decode(List& l, JsonIn& in) {
    auto isNull = in.TakeNull();
    if (!isNull) return isNull.error();
    if (*isNull) {
      l.reset();
      return {};
    }
    std::vector<T> items;
    Error err = in.ReadItems([&items](JsonIn& item) {
      items.emplace_back();
      return Codec<T>::Decode(items.back(), item);
    });
    if (err) return err;
    l = std::move(items);
    return {};
  }
  // Items are checked in order; the first failing one ends the check, named key.index.
  static Error Check(const List& l, std::string_view name, const Formats& formats, CheckMode mode) {
    if (!l) return {};
    for (std::size_t i = 0; i < l->size(); ++i) {
      if (Error err = Codec<T>::Check((*l)[i], std::string(name) + "." + std::to_string(i), formats, mode)) return err;
    }
    return {};
  }
  static void Debug(const List& l, std::string& out) {
    out += '[';
    if (l) {
      for (std::size_t i = 0; i < l->size(); ++i) {
        if (i > 0) out += ' ';
        Codec<T>::Debug((*l)[i], out);
      }
    }
    out += ']';
  }
};

// Maps from text to records held by value; written with keys in byte order.
template <Model T>
struct Codec<std::map<std::string, T>> {
  using Map = std::map<std::string, T>;
  static constexpr bool kAlwaysWritten = false;
  static bool IsEmpty(const Map& m) { return m.empty(); }
  static bool IsZero(const Map& m) { return m.empty(); }
  static void Encode(const Map& m, json::Writer& w) {
    w.BeginObject();
    for (const auto& [key, value] : m) {
      w.Key(key);
      Codec<T>::Encode(value, w);
    }
    w.EndObject();
  }
  static Error Decode(Map& m, JsonIn& in) {
    auto isNull = in.TakeNull();
    if (!isNull) return isNull.error();
    Map fresh;
    if (!*isNull) {
      Error err = in.ReadMembers([&fresh](std::string_view key, JsonIn& value) {
        T entry;
        Error e = Codec<T>::Decode(entry, value);
        fresh.insert_or_assign(std::string(key), std::move(entry));
        return e;
      });
      if (err) return err;
    }
    m = std::move(fresh);
    return {};
  }
  // An entry whose record is entirely empty is missing ("key.entry in body is required");
  // the first failing entry ends the check.
  static Error Check(const Map& m, std::string_view name, const Formats& formats, CheckMode mode) {
    for (const auto& [key, value] : m) {
      std::string entryName = std::string(name) + "." + key;
      if (mode == CheckMode::Full && Codec<T>::IsZero(value)) return Required(entryName, "body");
      if (Error err = Codec<T>::Check(value, entryName, formats, mode)) return err;
    }
    return {};
  }
  static void Debug(const Map& m, std::string& out) {
    out += "map[";
    bool first = true;
    for (const auto& [key, value] : m) {
      if (!first) out += ' ';
      first = false;
      out += key;
      out += ':';
      Codec<T>::Debug(value, out);
    }
    out += ']';
  }
};

namespace detail {

template <class M>
struct MemberTraits;

template <class R, class T>
struct MemberTraits<T R::*> {
  using Record = R;
  using Type = T;
};

}  // namespace detail

// The text member Member of its record, for FieldOps::text; null for a member of another type.
template <auto Member>
constexpr std::string* (*TextMember())(void*) {
  using R = typename detail::MemberTraits<decltype(Member)>::Record;
  if constexpr (std::is_same_v<typename detail::MemberTraits<decltype(Member)>::Type, std::string>) {
    return [](void* r) { return &(static_cast<R*>(r)->*Member); };
  } else {
    return nullptr;
  }
}

// A row of a field table for the member Member: Field<&App::Name>("Name", "name").
// Date-times are always written, whatever `written` says.
template <auto Member>
constexpr FieldOps Field(std::string_view name, std::string_view key, Written written = Written::IfSet,
                         Checked checked = Checked::Yes) {
  using R = typename detail::MemberTraits<decltype(Member)>::Record;
  using C = Codec<typename detail::MemberTraits<decltype(Member)>::Type>;
  return FieldOps{
      name,
      key,
      KeyPattern::Of(key),
      C::kAlwaysWritten ? Written::Always : written,
      checked,
      [](const void* r) { return C::IsEmpty(static_cast<const R*>(r)->*Member); },
      [](const void* r) { return C::IsZero(static_cast<const R*>(r)->*Member); },
      [](const void* r, json::Writer& w) { C::Encode(static_cast<const R*>(r)->*Member, w); },
      [](void* r, JsonIn& in) { return C::Decode(static_cast<R*>(r)->*Member, in); },
      TextMember<Member>(),
      [](const void* r, std::string_view n, const Formats& f, CheckMode m) {
        return C::Check(static_cast<const R*>(r)->*Member, n, f, m);
      },
      [](const void* r, std::string& out) { C::Debug(static_cast<const R*>(r)->*Member, out); },
  };
}

}  // namespace platform::openapi
