/*
 * Wraps pugixml for the office parts. parse and bytes move a document to and from a UTF-8
 * QByteArray, local and isLocal compare names without their namespace prefix, and orderedChild
 * finds an element or places a new one so that siblings follow a given schema order.
 */
#pragma once
// Small pugixml helpers shared by the office parts.
#include <QByteArray>
#include <QString>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace vt::officexml
{

inline bool parse(pugi::xml_document& doc, const QByteArray& data)
{
    // Empty data fails before pugixml is called. parse_ws_pcdata_single keeps whitespace-only text
    // when it is an element's only content, such as a single space.
    return !data.isEmpty() &&
           doc.load_buffer(data.constData(), size_t(data.size()),
                           pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
}

inline QByteArray bytes(const pugi::xml_document& doc)
{
    struct Writer : pugi::xml_writer {
        QByteArray out;
        void write(const void* data, size_t size) override
        {
            out.append(static_cast<const char*>(data), qsizetype(size));
        }
    } w;
    // format_raw adds no indentation or line breaks between elements.
    doc.save(w, "", pugi::format_raw, pugi::encoding_utf8);
    return w.out;
}

// The local part of a prefixed element or attribute name ("w:tbl" -> "tbl").
inline const char* local(const char* name)
{
    // The last colon counts, so "a:b:c" gives "c".
    const char* colon = nullptr;
    for (const char* p = name; *p; ++p)
        if (*p == ':')
            colon = p;
    return colon ? colon + 1 : name;
}

inline bool isLocal(pugi::xml_node n, const char* want)
{
    return n.type() == pugi::node_element && std::strcmp(local(n.name()), want) == 0;
}

// Finds, or inserts, a child so that children keep the schema's order.
inline pugi::xml_node orderedChild(pugi::xml_node parent, const std::string& prefix, const char* want,
                                   const std::vector<const char*>& order)
{
    for (auto c : parent.children())
        if (isLocal(c, want))
            return c;
    size_t pos = 0;
    // pos becomes order.size() when want is not in the list; then nothing is ranked after it and
    // the new child is appended.
    while (pos < order.size() && std::strcmp(order[pos], want) != 0)
        ++pos;
    for (auto c : parent.children()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* cl = local(c.name());
        size_t cpos = 0;
        while (cpos < order.size() && std::strcmp(order[cpos], cl) != 0)
            ++cpos;
        // The new child goes before the first element that order ranks after want, and elements
        // absent from order never block it. With order {pPr, r}, a new "pPr" goes before an
        // existing "r".
        if (cpos > pos && cpos < order.size())
            return parent.insert_child_before((prefix + want).c_str(), c);
    }
    return parent.append_child((prefix + want).c_str());
}

} // namespace vt::officexml
