/*
 * Turns description text into a JSON tree and hands out typed values from it, throwing
 * DescriptionError at the first problem. ParseDocument runs the parser with a FieldTracker as its
 * callback, so a repeated field is caught while the nesting is still known. Callers then walk the
 * tree through JsonNode, which pairs a raw pointer to a value with the JSON pointer text of its
 * place; a child node's place is the parent's plus one token. Nodes do not own the tree, so the
 * parsed Json must outlive them and stay unmodified while they are in use.
 */
#include "sim/description/JsonReader.h"

#include <set>

#include "sim/Text.h"
#include "sim/description/Description.h"

namespace veldrane::sim {

namespace {

// Escapes a key for use in a JSON pointer: "a/b~c" becomes "a~1b~0c". Working character by
// character keeps the tilde of an inserted escape from being escaped again.
std::string PointerToken(std::string_view key)
{
    std::string token;
    for (char c : key) {
        if (c == '~') {
            token += "~0";
        } else if (c == '/') {
            token += "~1";
        } else {
            token += c;
        }
    }
    return token;
}

// Tracks where the parser stands so that a repeated field can be named.
class FieldTracker {
public:
    bool operator()(Json::parse_event_t event, const Json& parsed)
    {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            // The new container is itself an element of the enclosing array, so it is counted
            // before its own frame is pushed and becomes the back.
            CountElement();
            frames_.push_back(Frame{event == Json::parse_event_t::array_start, 0, {}, {}});
            break;
        case Json::parse_event_t::key: {
            Frame& frame = frames_.back();
            frame.key = parsed.get<std::string>();
            // The key is stored in the frame before this test, so Pointer() already ends at the
            // repeated field when the error is thrown.
            if (!frame.keys.insert(frame.key).second) {
                throw DescriptionError(Pointer(), "field \"" + frame.key + "\" is given twice");
            }
            break;
        }
        case Json::parse_event_t::value:
            CountElement();
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            frames_.pop_back();
            break;
        }
        // True tells the parser to keep the value; false would drop it from the tree.
        return true;
    }

    // The value being read: in an array, the element after the last counted.
    std::string PendingPointer() const { return Pointer(true); }

private:
    // One open object or array. An array uses count, the elements begun so far; an object uses
    // key, the field being read, and keys, the fields seen so far.
    struct Frame {
        bool array;
        size_t count;
        std::string key;
        std::set<std::string> keys;
    };

    void CountElement()
    {
        // Object members are not counted, and a value at the top level has no frame around it.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
    }

    // Joins one token per open container, outermost first. The element being read in an array was
    // counted when it began, so its index is count - 1. With pending set, the innermost array uses
    // count instead, because the parser threw before reporting that element: for {"a":[1,1e999]}
    // the count is 1 and the result is "/a/1". For an object frame the computed index is ignored.
    std::string Pointer(bool pending = false) const
    {
        std::string pointer;
        for (size_t i = 0; i < frames_.size(); ++i) {
            const Frame& frame = frames_[i];
            bool last = i + 1 == frames_.size();
            size_t index = pending && last ? frame.count : frame.count - 1;
            pointer += "/" + (frame.array ? std::to_string(index) : PointerToken(frame.key));
        }
        return pointer;
    }

    std::vector<Frame> frames_;
};

// Converts the parser's 1-based byte position to "line:column", both counted from 1. Only the
// bytes before the position are scanned: in "{\n x", where \n is one newline byte, position 4
// scans three bytes and gives 2:2. Columns count bytes, and the min keeps a position past the end
// of the text within it.
std::string LineColumn(const std::string& text, size_t byte)
{
    size_t line = 1;
    size_t column = 1;
    size_t end = byte == 0 ? 0 : std::min(byte - 1, text.size());
    for (size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return std::to_string(line) + ":" + std::to_string(column);
}

// The parser's own words, without its numbering and position prefix.
std::string ParserReason(const std::string& what)
{
    size_t column = what.find("column ");
    size_t colon = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (colon != std::string::npos) return what.substr(colon + 2);
    // Other errors have only the bracketed identifier in front. Searching backwards from the first
    // space finds the bracket that closes it, not one later in the message.
    size_t numbered = what.rfind("] ", what.find(' '));
    return what.compare(0, 1, "[") == 0 && numbered != std::string::npos ? what.substr(numbered + 2) : what;
}

} // namespace

// The tracker lives outside the try block so that the second handler can still ask it where
// parsing stopped. parse_error derives from Json::exception, so its handler has to come first, or
// the line and column would be lost.
Json ParseDocument(const std::string& text)
{
    FieldTracker tracker;
    try {
        return Json::parse(text,
                           [&tracker](int, Json::parse_event_t event, Json& parsed) { return tracker(event, parsed); });
    } catch (const Json::parse_error& e) {
        throw DescriptionError(LineColumn(text, e.byte), "malformed JSON: " + ParserReason(e.what()));
    } catch (const Json::exception& e) {
        // Such as a number too large for any type (1e999); the parser gives no position.
        throw DescriptionError(tracker.PendingPointer(), "malformed JSON: " + ParserReason(e.what()));
    }
}

void JsonNode::Fail(const std::string& message) const { throw DescriptionError(place_, message); }

// Names the JSON type that was found, so 1.5 where an integer is needed reports "expected an
// integer, found number".
void JsonNode::WrongType(const char* expected) const
{
    Fail(std::string("expected ") + expected + ", found " + value_->type_name());
}

void JsonNode::ExpectObject(std::initializer_list<std::string_view> allowed) const
{
    ExpectObject(std::span<const std::string_view>(allowed.begin(), allowed.size()));
}

// Refuses the first field that is not in allowed, placing the error at that field rather than at
// the object. Optional simply returns nothing for a misspelled field, so this check is what makes
// the misspelling visible.
void JsonNode::ExpectObject(std::span<const std::string_view> allowed) const
{
    if (!value_->is_object()) WrongType("an object");
    for (const auto& item : value_->items()) {
        bool known = false;
        for (std::string_view name : allowed) known = known || name == item.key();
        if (!known) {
            JsonNode(item.value(), place_ + "/" + PointerToken(item.key()))
                .Fail("unknown field \"" + item.key() + "\"");
        }
    }
}

// A value that is not an object counts as having no fields, so Optional cannot tell a wrong type
// from an absent field; ExpectObject does that. A field whose value is null is present.
bool JsonNode::Has(std::string_view field) const { return value_->is_object() && value_->contains(std::string(field)); }

std::optional<JsonNode> JsonNode::Optional(std::string_view field) const
{
    if (!Has(field)) return std::nullopt;
    std::string key(field);
    return JsonNode(value_->at(key), place_ + "/" + PointerToken(key));
}

JsonNode JsonNode::Required(std::string_view field) const
{
    std::optional<JsonNode> node = Optional(field);
    if (!node) Fail("missing field \"" + std::string(field) + "\"");
    // Fail does not return, so this point is reached only with a node.
    return *node;
}

std::vector<std::pair<std::string, JsonNode>> JsonNode::Fields() const
{
    if (!value_->is_object()) WrongType("an object");
    std::vector<std::pair<std::string, JsonNode>> fields;
    for (const auto& item : value_->items()) {
        fields.emplace_back(item.key(), JsonNode(item.value(), place_ + "/" + PointerToken(item.key())));
    }
    return fields;
}

std::vector<JsonNode> JsonNode::Items() const
{
    if (!value_->is_array()) WrongType("an array");
    std::vector<JsonNode> items;
    for (size_t i = 0; i < value_->size(); ++i) items.emplace_back((*value_)[i], place_ + "/" + std::to_string(i));
    return items;
}

std::string JsonNode::String() const
{
    if (!value_->is_string()) WrongType("a string");
    return value_->get<std::string>();
}

// The limit applies to the std::string's size, which is in bytes.
std::string JsonNode::String(size_t maxLength) const
{
    std::string text = String();
    if (text.size() > maxLength) {
        Fail(Quoted(text) + " is longer than " + std::to_string(maxLength) + " characters");
    }
    return text;
}

bool JsonNode::Bool() const
{
    if (!value_->is_boolean()) WrongType("true or false");
    return value_->get<bool>();
}

// Accepts integers within min..max, both ends included. A number written as 1.0 is parsed as
// floating point and refused as a wrong type.
uint32_t JsonNode::Unsigned(uint32_t min, uint32_t max) const
{
    if (!value_->is_number_integer()) WrongType("an integer");
    // The parser stores non-negative integers as unsigned, so a signed integer here was written
    // with a minus sign.
    bool negative = value_->is_number_integer() && !value_->is_number_unsigned();
    uint64_t number = negative ? 0 : value_->get<uint64_t>();
    // The comparison is made in 64 bits, before narrowing; 4294967296 would otherwise turn into 0
    // and pass.
    if (negative || number < min || number > max) {
        Fail("value " + value_->dump() + " is out of range " + std::to_string(min) + ".." + std::to_string(max));
    }
    return static_cast<uint32_t>(number);
}

// Matches exactly, including case. The list for the message is built during the search, so it
// holds the complete set of names by the time Fail is reached.
size_t JsonNode::NameIndex(std::span<const char* const> names, const char* alternative) const
{
    const std::string name = String();
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == names[i]) return i;
        list += (list.empty() ? "" : ", ") + std::string(names[i]);
    }
    if (alternative != nullptr) list += std::string(" or ") + alternative;
    Fail("unknown value " + Quoted(name) + " (" + list + ")");
}

Bytes JsonNode::Hex() const
{
    Bytes bytes;
    std::string why;
    if (!ParseHex(String(), &bytes, &why)) Fail(why);
    return bytes;
}

} // namespace veldrane::sim
