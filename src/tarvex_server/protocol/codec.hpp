// Typed records from JSON and back, so that a handler never reads JSON itself.
//
// A record names its members once:
//
//   struct ScopePairsParams {
//     TextDocumentIdentifier text_document;
//
//     static constexpr std::string_view Name = "ScopePairsParams";
//     static constexpr auto Fields = std::tuple{codec::field("textDocument", &ScopePairsParams::text_document)};
//   };
//
// and is read from an object by member names (others are ignored; null or absent leaves an optional member empty;
// an absent required one fails with "missing field `{}`") or from an array holding its members in order. Integers
// are range-checked. Writing leaves empty optional members out and writes an empty `Nullable` one as null. A record
// that is only written may borrow its texts and lists (`std::string_view`, `std::span`). The errors
// are those of the editor protocol's usual reader, as "invalid type: string \"x\", expected u32" and "invalid length 1,
// expected struct RangesFormattingParams with 3 elements".
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/core.h>

#include "base/result.hpp"
#include "json/json.hpp"
#include "json/writer.hpp"
#include "tarvex_server/protocol/failure.hpp"
#include "tarvex_server/protocol/message.hpp"

namespace tarvex_server::protocol::codec {

template <class Record, class Member>
struct Field {
  std::string_view name;
  Member Record::* member;
};

template <class Record, class Member>
constexpr Field<Record, Member> field(std::string_view name, Member Record::* member) {
  return {name, member};
}

// A type with its own reading and writing specialises this with `read` and `write`.
template <class T>
struct Custom;

// A member that the protocol writes as `null` when it has no value, where an optional one would be left out.
template <class T>
struct Nullable {
  std::optional<T> value;

  bool operator==(const Nullable&) const = default;
};

// `integer `5``, `string "a"`, `sequence`: how an error names the value it met.
std::string unexpected(const Json& value);
std::string invalid_type(const Json& value, std::string_view expected);

namespace detail {

template <class T>
inline constexpr bool IsOptional = false;
template <class T>
inline constexpr bool IsOptional<std::optional<T>> = true;
template <class T>
inline constexpr bool IsVector = false;
template <class T>
inline constexpr bool IsVector<std::vector<T>> = true;
template <class T>
inline constexpr bool IsSpan = false;
template <class T>
inline constexpr bool IsSpan<std::span<T>> = true;
template <class T>
inline constexpr bool IsArray = false;
template <class T, std::size_t N>
inline constexpr bool IsArray<std::array<T, N>> = true;
template <class T>
inline constexpr bool IsNullable = false;
template <class T>
inline constexpr bool IsNullable<Nullable<T>> = true;
template <class T>
inline constexpr bool IsMap = false;
template <class T>
inline constexpr bool IsMap<std::map<std::string, T, std::less<>>> = true;
template <class T>
inline constexpr bool IsVariant = false;
template <class... T>
inline constexpr bool IsVariant<std::variant<T...>> = true;

template <class T>
concept IsRecord = requires {
  T::Name;
  T::Fields;
};
// A value that writes its own canonical text, as a list of records made from another tree's nodes only while they
// are written.
template <class T>
concept WritesItself = requires(const T& typed, json::CanonicalWriter& writer) { typed.write_to(writer); };
template <class T>
concept HasCustom = requires(const Json& value, const T& typed) {
  { Custom<T>::read(value) } -> std::same_as<base::Result<T, std::string>>;
  { Custom<T>::write(typed) } -> std::same_as<Json>;
};

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_same_v<T, std::int32_t>) return "i32";
  if constexpr (std::is_same_v<T, std::uint32_t>) return "u32";
  if constexpr (std::is_same_v<T, std::int64_t>) return "i64";
  if constexpr (std::is_same_v<T, std::uint64_t>) return "u64";
}

template <class T>
base::Result<T, std::string> read_integer(const Json& value) {
  constexpr std::string_view name = integer_name<T>();
  if (!value.is_number_integer()) return base::fail(invalid_type(value, name));
  const bool fits = value.is_number_unsigned()
                        ? value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<T>::max())
                        : std::in_range<T>(value.get<std::int64_t>());
  if (!fits) return base::fail(fmt::format("invalid value: {}, expected {}", unexpected(value), name));
  return value.is_number_unsigned() ? static_cast<T>(value.get<std::uint64_t>())
                                    : static_cast<T>(value.get<std::int64_t>());
}

}  // namespace detail

// A type that names its members in `Fields`, read and written member by member.
template <class T>
concept Record = detail::IsRecord<T>;

template <class T>
base::Result<T, std::string> read(const Json& value);
template <class T>
Json write(const T& typed);
// The same of a record that is given up: its values of JSON move into the tree instead of being copied.
template <class T>
  requires(!std::is_lvalue_reference_v<T> && !std::is_const_v<T>)
Json write(T&& record);
// The canonical text of `write(typed)`, written straight from the value.
template <class Bytes, class T>
void write_to(json::BasicWriter<Bytes>& writer, const T& typed);

namespace detail {

template <class T>
std::string record_length(std::size_t count) {
  constexpr std::size_t size = std::tuple_size_v<std::decay_t<decltype(T::Fields)>>;
  return fmt::format("invalid length {}, expected struct {} with {} element{}", count, T::Name, size,
                     size == 1 ? "" : "s");
}

template <class T, class Member>
base::Result<void, std::string> read_member(const Json* value, std::string_view name, Member& member) {
  if (!value || value->is_null()) {
    if constexpr (IsOptional<Member>) {
      member = std::nullopt;
      return {};
    } else if (!value) {
      return base::fail(fmt::format("missing field `{}`", name));
    }
  }
  member = TRY(read<Member>(*value));
  return {};
}

template <class T>
base::Result<T, std::string> read_record(const Json& value) {
  T record{};
  std::optional<std::string> error;
  if (value.is_object()) {
    std::apply(
        [&](const auto&... fields) {
          ((error ? void() : [&] {
             auto read = read_member<T>(json::member(value, fields.name), fields.name, record.*(fields.member));
             if (!read) error = std::move(read).error();
           }()),
           ...);
        },
        T::Fields);
  } else if (value.is_array()) {
    constexpr std::size_t size = std::tuple_size_v<std::decay_t<decltype(T::Fields)>>;
    if (value.size() < size) return base::fail(record_length<T>(value.size()));
    if (value.size() > size)
      return base::fail(fmt::format("invalid length {}, expected fewer elements in array", value.size()));
    std::size_t index = 0;
    std::apply(
        [&](const auto&... fields) {
          ((error ? void() : [&] {
             auto read = read_member<T>(&value[index++], fields.name, record.*(fields.member));
             if (!read) error = std::move(read).error();
           }()),
           ...);
        },
        T::Fields);
  } else {
    return base::fail(invalid_type(value, fmt::format("struct {}", T::Name)));
  }
  if (error) return base::fail(std::move(*error));
  return record;
}

// Members go straight into the object's map, each placed by a hint: no lookup of a null first and no copy. A
// record that is given up (`Given` no reference) moves its values of JSON in, as a big list written ahead.
template <class Given, class T = std::remove_cvref_t<Given>>
Json write_record(Given& record) {
  Json object(Json::value_t::object);
  Json::object_t& members = object.get_ref<Json::object_t&>();
  const auto add = [&](std::string_view name, Json value) {
    members.emplace_hint(members.end(), std::string(name), std::move(value));
  };
  std::apply(
      [&](const auto&... fields) {
        (
            [&] {
              auto& member = record.*(fields.member);
              using Member = std::remove_cvref_t<decltype(member)>;
              if constexpr (IsOptional<Member>) {
                if (member) add(fields.name, write(*member));
              } else if constexpr (std::is_same_v<Member, Json> && !std::is_const_v<Given>) {
                add(fields.name, std::move(member));
              } else {
                add(fields.name, write(member));
              }
            }(),
            ...);
      },
      T::Fields);
  return object;
}

// A record's members in ascending byte order of their names, as an object keeps its members.
template <class T>
constexpr auto member_order() {
  constexpr std::size_t size = std::tuple_size_v<std::decay_t<decltype(T::Fields)>>;
  const std::array<std::string_view, size> names =
      std::apply([](const auto&... fields) { return std::array<std::string_view, size>{fields.name...}; }, T::Fields);
  std::array<std::size_t, size> order{};
  for (std::size_t at = 0; at < size; ++at) order[at] = at;
  std::ranges::sort(order, [&](std::size_t left, std::size_t right) { return names[left] < names[right]; });
  return order;
}

template <class Bytes, class T, class Field>
void write_member_to(json::BasicWriter<Bytes>& writer, const T& record, const Field& field) {
  const auto& member = record.*(field.member);
  if constexpr (IsOptional<std::decay_t<decltype(member)>>) {
    if (!member) return;
  }
  writer.plain_key(field.name);
  write_to(writer, member);
}

template <class Bytes, class T>
void write_record_to(json::BasicWriter<Bytes>& writer, const T& record) {
  static_assert(std::apply([](const auto&... fields) { return (json::is_plain(fields.name) && ...); }, T::Fields),
                "a member's name is written as it stands, with nothing to escape");
  static constexpr auto Order = member_order<T>();
  writer.begin_object();
  [&]<std::size_t... At>(std::index_sequence<At...>) {
    (write_member_to(writer, record, std::get<Order[At]>(T::Fields)), ...);
  }(std::make_index_sequence<Order.size()>{});
  writer.end_object();
}

}  // namespace detail

template <class T>
base::Result<T, std::string> read(const Json& value) {
  if constexpr (detail::HasCustom<T>) {
    return Custom<T>::read(value);
  } else if constexpr (std::is_same_v<T, Json>) {
    return value;
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!value.is_boolean()) return base::fail(invalid_type(value, "a boolean"));
    return value.get<bool>();
  } else if constexpr (std::is_integral_v<T>) {
    return detail::read_integer<T>(value);
  } else if constexpr (std::is_same_v<T, double>) {
    if (!value.is_number()) return base::fail(invalid_type(value, "f64"));
    return value.get<double>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (!value.is_string()) return base::fail(invalid_type(value, "a string"));
    return value.get<std::string>();
  } else if constexpr (detail::IsOptional<T>) {
    if (value.is_null()) return T();
    return T(TRY(read<typename T::value_type>(value)));
  } else if constexpr (detail::IsNullable<T>) {
    return T{TRY(read<decltype(T::value)>(value))};
  } else if constexpr (detail::IsMap<T>) {
    if (!value.is_object()) return base::fail(invalid_type(value, "a map"));
    T entries;
    for (const auto& [key, entry] : value.items()) entries.emplace(key, TRY(read<typename T::mapped_type>(entry)));
    return entries;
  } else if constexpr (detail::IsVector<T>) {
    if (!value.is_array()) return base::fail(invalid_type(value, "a sequence"));
    T elements;
    elements.reserve(value.size());
    for (const Json& element : value) elements.push_back(TRY(read<typename T::value_type>(element)));
    return elements;
  } else if constexpr (detail::IsArray<T>) {
    constexpr std::size_t size = std::tuple_size_v<T>;
    const std::string expected = fmt::format("an array of length {}", size);
    if (!value.is_array()) return base::fail(invalid_type(value, expected));
    if (value.size() != size) return base::fail(fmt::format("invalid length {}, expected {}", value.size(), expected));
    T elements{};
    for (std::size_t index = 0; index < size; ++index)
      elements[index] = TRY(read<typename T::value_type>(value[index]));
    return elements;
  } else {
    static_assert(detail::IsRecord<T>, "a record names its members in `Fields`");
    return detail::read_record<T>(value);
  }
}

template <class T>
Json write(const T& typed) {
  if constexpr (detail::HasCustom<T>) {
    return Custom<T>::write(typed);
  } else if constexpr (std::is_same_v<T, Json> || std::is_arithmetic_v<T> || std::is_same_v<T, std::string>) {
    return Json(typed);
  } else if constexpr (std::is_same_v<T, std::string_view>) {
    return Json(std::string(typed));
  } else if constexpr (detail::IsOptional<T>) {
    return typed ? write(*typed) : Json();
  } else if constexpr (detail::IsNullable<T>) {
    return write(typed.value);
  } else if constexpr (detail::IsMap<T>) {
    Json object = Json::object();
    for (const auto& [key, entry] : typed) object[key] = write(entry);
    return object;
  } else if constexpr (detail::IsVariant<T>) {
    return std::visit([](const auto& alternative) { return write(alternative); }, typed);
  } else if constexpr (detail::IsVector<T> || detail::IsArray<T> || detail::IsSpan<T>) {
    Json array(Json::value_t::array);
    Json::array_t& elements = array.get_ref<Json::array_t&>();
    elements.reserve(typed.size());
    for (const auto& element : typed) elements.push_back(write(element));
    return array;
  } else {
    static_assert(detail::IsRecord<T>, "a record names its members in `Fields`");
    return detail::write_record(typed);
  }
}

template <class T>
  requires(!std::is_lvalue_reference_v<T> && !std::is_const_v<T>)
Json write(T&& record) {
  if constexpr (detail::IsRecord<T> && !detail::HasCustom<T>) {
    return detail::write_record(record);
  } else {
    return write(std::as_const(record));
  }
}

template <class Bytes, class T>
void write_to(json::BasicWriter<Bytes>& writer, const T& typed) {
  if constexpr (std::is_same_v<T, Json>) {
    writer.value(typed);
  } else if constexpr (detail::WritesItself<T>) {
    typed.write_to(writer);
  } else if constexpr (detail::HasCustom<T> || std::is_floating_point_v<T>) {
    writer.value(write(typed));
  } else if constexpr (std::is_same_v<T, bool>) {
    writer.boolean(typed);
  } else if constexpr (std::is_integral_v<T>) {
    writer.integer(typed);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>) {
    writer.string(typed);
  } else if constexpr (detail::IsOptional<T>) {
    if (typed) {
      write_to(writer, *typed);
    } else {
      writer.null();
    }
  } else if constexpr (detail::IsNullable<T>) {
    write_to(writer, typed.value);
  } else if constexpr (detail::IsMap<T>) {
    writer.begin_object();
    for (const auto& [key, entry] : typed) {
      writer.key(key);
      write_to(writer, entry);
    }
    writer.end_object();
  } else if constexpr (detail::IsVariant<T>) {
    std::visit([&](const auto& alternative) { write_to(writer, alternative); }, typed);
  } else if constexpr (detail::IsVector<T> || detail::IsArray<T> || detail::IsSpan<T>) {
    writer.begin_array();
    for (const auto& element : typed) write_to(writer, element);
    writer.end_array();
  } else {
    static_assert(detail::IsRecord<T>, "a record names its members in `Fields`");
    detail::write_record_to(writer, typed);
  }
}

// A request's parameters, null when absent, as a record; what cannot be read fails with InvalidParams and the
// reader's message.
template <class Params>
base::Result<Params, Failure> decode(const Json& params) {
  base::Result<Params, std::string> read_params = read<Params>(params);
  if (!read_params) return base::fail(Failure::invalid_params(std::move(read_params).error()));
  return std::move(*read_params);
}

}  // namespace tarvex_server::protocol::codec
