// Strict reading of JSON host descriptions: every value is reached through a
// JsonNode that knows its place (a JSON pointer), so a refusal names it. Used
// only inside the sim library.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/Bytes.h"

namespace veldrane::sim {

using Json = nlohmann::ordered_json;

// Parses the text. Malformed text (place "line:column") and a field given
// twice in one object (place: its pointer) throw DescriptionError.
Json ParseDocument(const std::string& text);

class JsonNode {
public:
    JsonNode(const Json& value, std::string place) : value_(&value), place_(std::move(place)) {}

    const Json& Value() const { return *value_; }
    const std::string& Place() const { return place_; }
    [[noreturn]] void Fail(const std::string& message) const;

    // Objects: the value must be an object whose fields are all among allowed.
    void ExpectObject(std::initializer_list<std::string_view> allowed) const;
    void ExpectObject(std::span<const std::string_view> allowed) const;
    bool Has(std::string_view field) const;
    std::optional<JsonNode> Optional(std::string_view field) const;
    JsonNode Required(std::string_view field) const;
    // Every field of an object, in the order written.
    std::vector<std::pair<std::string, JsonNode>> Fields() const;
    // Every element of an array.
    std::vector<JsonNode> Items() const;

    bool IsString() const { return value_->is_string(); }
    bool IsArray() const { return value_->is_array(); }
    bool IsObject() const { return value_->is_object(); }
    bool IsInteger() const { return value_->is_number_integer(); }

    std::string String() const;
    // A string of at most maxLength characters.
    std::string String(size_t maxLength) const;
    bool Bool() const;
    uint32_t Unsigned(uint32_t min, uint32_t max) const;
    Bytes Hex() const;

    // The position in names of the name the string gives; otherwise the
    // refusal lists the names, followed by " or " and alternative when given.
    size_t NameIndex(std::span<const char* const> names, const char* alternative = nullptr) const;

    // The value of the row of table that the string names (refused as by
    // NameIndex).
    template <typename T, size_t N>
    T Named(const std::pair<const char*, T> (&table)[N], const char* alternative = nullptr) const
    {
        std::array<const char*, N> names{};
        for (size_t i = 0; i < N; ++i) names[i] = table[i].first;
        return table[NameIndex(names, alternative)].second;
    }

private:
    [[noreturn]] void WrongType(const char* expected) const;

    const Json* value_;
    std::string place_;
};

} // namespace veldrane::sim
