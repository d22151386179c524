/*
 * Turns an XML property list into a `PropertyValue`, with limits on size, nesting and decoded
 * bytes. The text is first scanned by hand for its shape and its number of keys, and only then
 * given to libplist. The resulting tree is copied recursively into our own values, charging each
 * one to a budget. At the end the keys met in the tree are compared with those counted in the
 * text, which shows up entries libplist dropped. The first failure ends the work and its message
 * is what the caller gets.
 */
#include "platform/foundation/xml_property_list_reader.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/foundation/property_list_limits.h"
#include "platform/foundation/utf8.h"

namespace pellucor::platform {

namespace {

// libplist frees a whole tree from its root, so only the root is ever owned this way; children are
// borrowed.
struct NodeDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using Node = std::unique_ptr<void, NodeDeleter>;

struct Outline {
    std::uint64_t keys = 0;
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A look at the markup before libplist parses it: how deep elements nest,
// how many keys there are, and that nothing follows the root element.
// Comments, processing instructions, CDATA and the document type are skipped.
Result<Outline, PropertyListError> outline(std::string_view xml) {
    // The plist element and a scalar inside the innermost container.
    constexpr int maximumElementDepth = PropertyListLimits::maximumNesting + 2;
    Outline found;
    int depth = 0;
    bool rootClosed = false;
    std::size_t at = 0;
    // Looks from `at` onwards and leaves `at` alone when `end` is missing, which is reported after
    // the branches as an unclosed section.
    auto skipPast = [&](std::string_view end) {
        std::size_t position = xml.find(end, at);
        if (position == std::string_view::npos) return false;
        at = position + end.size();
        return true;
    };
    while (at < xml.size()) {
        if (xml[at] != '<') {
            // Only whitespace may follow the root; comments and processing instructions are still
            // let through by the branches below.
            if (rootClosed && !isSpace(xml[at])) return fail(PropertyListError{"text after the root element"});
            ++at;
            continue;
        }
        std::string_view rest = xml.substr(at);
        bool skipped = true;
        // The longer openings are tested before the plain `<!`, which would otherwise take
        // comments and CDATA for declarations and stop at the first '>' inside them.
        if (rest.starts_with("<!--")) {
            skipped = skipPast("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            skipped = skipPast("]]>");
        } else if (rest.starts_with("<?")) {
            skipped = skipPast("?>");
        } else if (rest.starts_with("<!")) {
            std::size_t internalSubset = rest.find('[');
            std::size_t close = rest.find('>');
            // A document type with an internal subset holds declarations with their own '>', so
            // its end is `]>`. Without a '[' the find gives npos, which is never below `close`,
            // and a plain '>' ends it.
            skipped = internalSubset < close ? skipPast("]>") : skipPast(">");
        } else if (rest.starts_with("</")) {
            // Names are not matched here, only depth is counted: `<a></a></b>` reaches -1 at the
            // last tag and fails.
            if (--depth < 0) return fail(PropertyListError{"a closing tag without its opening"});
            rootClosed = depth == 0;
            skipped = skipPast(">");
        } else {
            if (rootClosed) return fail(PropertyListError{"an element after the root element"});
            std::size_t nameEnd = 1;
            while (nameEnd < rest.size() && !isSpace(rest[nameEnd]) && rest[nameEnd] != '>' && rest[nameEnd] != '/')
                ++nameEnd;
            // The whole name is compared, so `<key>` and `<key/>` count but `<keys>` does not.
            // Keys inside comments or CDATA were skipped and are not counted.
            if (rest.substr(1, nameEnd - 1) == "key") ++found.keys;
            // Attribute values may hold '>'.
            std::size_t close = nameEnd;
            char quote = 0;
            // In `<a b="x>y">` the first '>' lies inside quotes and is passed over, so `close`
            // lands on the last one. A quote of the other kind inside a value is plain text.
            while (close < rest.size() && (quote || rest[close] != '>')) {
                if (quote && rest[close] == quote) {
                    quote = 0;
                } else if (!quote && (rest[close] == '"' || rest[close] == '\'')) {
                    quote = rest[close];
                }
                ++close;
            }
            if (close == rest.size()) return fail(PropertyListError{"an unclosed tag"});
            // A self-closing tag has no closing tag to take its level back, so it adds no depth.
            if (rest[close - 1] != '/' && ++depth > maximumElementDepth) {
                return fail(PropertyListError{"nested too deeply"});
            }
            // A root such as `<plist/>` opens and closes at once, so it counts as closed here.
            rootClosed = rest[close - 1] == '/' && depth == 0;
            at += close + 1;
        }
        if (!skipped) return fail(PropertyListError{"an unclosed comment, section or declaration"});
    }
    if (depth != 0) return fail(PropertyListError{"an element is not closed"});
    return found;
}

// Copies a libplist tree into a `PropertyValue`, keeping the budget spent, the keys seen and the
// first error as it goes. These are never reset, so one converter serves one `read`.
class NodeConverter {
  public:
    explicit NodeConverter(std::uint64_t budget) : budget_(budget) {}

    // `keysInText` is the count from `outline`. With `<key>a</key>` twice in one dictionary the
    // text counts 2 but libplist keeps 1, and the mismatch refuses the list.
    Result<PropertyValue, PropertyListError> read(plist_t root, std::uint64_t keysInText) {
        PropertyValue value;
        if (!convert(root, 1, value)) return fail(PropertyListError{error_});
        // libplist drops a key that has no value and keeps one of two equal keys.
        if (keys_ != keysInText) return fail(PropertyListError{"a key without a value or given twice"});
        return value;
    }

  private:
    // Writes into `out` and returns false once `error_` is set. `depth` is 1 for the root, and
    // only containers are held to the nesting limit, so a scalar may sit one level below the
    // innermost container.
    bool convert(plist_t node, int depth, PropertyValue& out) {
        // Each value costs a fixed amount before its contents, so a long list of empty values uses
        // up the budget too.
        if (!charge(PropertyListLimits::bytesPerValue)) return false;
        switch (plist_get_node_type(node)) {
            case PLIST_BOOLEAN: {
                std::uint8_t b = 0;
                plist_get_bool_val(node, &b);
                out = PropertyValue(b != 0);
                return true;
            }
            case PLIST_UINT: {
                // Negative integers arrive as their two's complement.
                std::uint64_t u = 0;
                plist_get_uint_val(node, &u);
                out = PropertyValue(static_cast<std::int64_t>(u));
                return true;
            }
            case PLIST_REAL: {
                double r = 0;
                plist_get_real_val(node, &r);
                out = PropertyValue(r);
                return true;
            }
            case PLIST_STRING: {
                std::uint64_t length = 0;
                const char* text = plist_get_string_ptr(node, &length);
                // A null pointer becomes empty text, and the length is dropped with it so that the
                // view never reaches past the literal.
                std::string_view view(text ? text : "", text ? length : 0);
                if (!isWellFormedUtf8(view)) return failWith("text that is not UTF-8");
                if (!charge(view.size())) return false;
                out = PropertyValue(std::string(view));
                return true;
            }
            case PLIST_DATA: {
                std::uint64_t length = 0;
                const char* bytes = plist_get_data_ptr(node, &length);
                // Charged before the copy, so that data over the budget is never allocated.
                if (!charge(length)) return false;
                Data data;
                if (bytes) data.assign(bytes, bytes + length);
                out = PropertyValue(std::move(data));
                return true;
            }
            case PLIST_DATE: {
                std::int32_t seconds = 0, micro = 0;
                plist_get_date_val(node, &seconds, &micro);
                // The parts are added as fractional seconds: 1 and 500000 give 1.5.
                out = PropertyValue(Date(seconds + micro / 1e6));
                return true;
            }
            case PLIST_UID: {
                // libplist turns a dictionary of one CF$UID integer into this;
                // give back the dictionary the text holds.
                std::uint64_t uid = 0;
                plist_get_uid_val(node, &uid);
                // The text held one `<key>` for this dictionary, so it is counted to keep the
                // totals equal.
                ++keys_;
                out = PropertyValue(PropertyDictionary{{"CF$UID", static_cast<std::int64_t>(uid)}});
                return true;
            }
            case PLIST_ARRAY: {
                if (depth > PropertyListLimits::maximumNesting) return failWith("nested too deeply");
                PropertyArray array;
                std::uint32_t count = plist_array_get_size(node);
                for (std::uint32_t i = 0; i < count; ++i) {
                    // The element is added first and filled in place; the reference stays valid
                    // because this array does not grow again until the call returns.
                    if (!convert(plist_array_get_item(node, i), depth + 1, array.emplace_back())) return false;
                }
                out = PropertyValue(std::move(array));
                return true;
            }
            case PLIST_DICT:
                if (depth > PropertyListLimits::maximumNesting) return failWith("nested too deeply");
                return dictionary(node, depth, out);
            default:
                return failWith("a kind we do not read");
        }
    }

  private:
    bool dictionary(plist_t node, int depth, PropertyValue& out) {
        PropertyDictionary dictionary;
        plist_dict_iter iterator = nullptr;
        plist_dict_new_iter(node, &iterator);
        if (!iterator) return failWith("a dictionary libplist cannot list");
        // The iterator is allocated by libplist and released with free, on the early returns as
        // well.
        std::unique_ptr<void, decltype(&std::free)> iteratorOwner(iterator, &std::free);
        for (;;) {
            char* rawKey = nullptr;
            plist_t child = nullptr;
            plist_dict_next_item(node, iterator, &rawKey, &child);
            // libplist hands over a fresh copy of each key, which is ours to free, while `child`
            // still belongs to the tree.
            std::unique_ptr<char, decltype(&std::free)> key(rawKey, &std::free);
            // No child means the end of the dictionary.
            if (!child) break;
            if (!key || !isWellFormedUtf8(key.get())) return failWith("a key that is not UTF-8");
            ++keys_;
            // Charged on top of what `convert` takes for the child, to cover the entry itself and
            // the key's text.
            if (!charge(2 * PropertyListLimits::bytesPerValue + std::strlen(key.get()))) return false;
            auto [entry, added] = dictionary.try_emplace(key.get());
            if (!added) return failWith("a key given twice");
            if (!convert(child, depth + 1, entry->second)) return false;
        }
        out = PropertyValue(std::move(dictionary));
        return true;
    }

    bool charge(std::uint64_t bytes) {
        // `spent_` never passes `budget_`, so the subtraction cannot wrap, whereas `spent_ +
        // bytes` could. With 100 allowed and 90 spent, 10 more fit and 11 do not.
        if (bytes > budget_ - spent_) {
            failWith("decodes to more than " + std::to_string(budget_) + " bytes");
            return false;
        }
        spent_ += bytes;
        return true;
    }

    bool failWith(std::string message) {
        // The first message is kept, as it names the cause. Returning false lets callers fail and
        // return in one statement.
        if (error_.empty()) error_ = std::move(message);
        return false;
    }

    std::uint64_t budget_;
    std::uint64_t spent_ = 0;
    std::uint64_t keys_ = 0;
    std::string error_;
};

}  // namespace

// GCC 12 takes the move of the converted value into the result for a read of
// uninitialised storage inside std::variant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
Result<PropertyValue, PropertyListError> readXmlPropertyList(std::string_view bytes) {
    // Checked before anything else, so that the scan and the parse only see text of limited size.
    if (bytes.size() > PropertyListLimits::maximumXmlBytes) return fail(PropertyListError{"too large"});
    auto shape = outline(bytes);
    // Text that fails the scan never reaches libplist, whose parser is thus not given nesting
    // beyond the limit.
    if (!shape) return fail(shape.error());
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    // Owns the tree until the converter is done, on failure too; a null root is not freed.
    Node owner(root);
    if (!root) return fail(PropertyListError{"not a property list"});
    // The budget is worked out from the size of the input.
    return NodeConverter(PropertyListLimits::decodedBudget(bytes.size())).read(root, shape->keys);
}

#pragma GCC diagnostic pop

}  // namespace pellucor::platform
