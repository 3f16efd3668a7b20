#pragma once
// Entity decoding of attribute values as the parser hands them over.
#include <string>
#include <string_view>

// The decoded copy of value: "&quot;", "&lt;", "&gt;", "&amp;" and numeric
// references ("&#38;", "&#x26;") become their Windows-1252 character,
// repeated until nothing more changes, so a value escaped twice comes out
// fully decoded. Anything else stays as written.
std::string XmlUnescape(std::string_view value);
// The same into out, whose room is used again (value must not lie in out).
void XmlUnescape(std::string_view value, std::string& out);

// Start-up and exit routines of the entity table; the table is fixed, so
// they only mark its lifetime.
void BuildEntityTable();
void FreeEntityTable();
