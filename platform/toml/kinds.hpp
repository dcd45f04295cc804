#pragma once

namespace platform::toml {

// The TOML value types. Arrays of tables are arrays; inline tables are tables.
enum class ValueKind { String, Integer, Float, Boolean, Datetime, Array, Table };

// How a table came to be written, which decides how it may be edited.
enum class TableKind {
    Root,       // the document itself
    Header,     // `[a.b]`
    ArrayEntry, // one `[[a.b]]` entry
    Implicit,   // created by a header below it (`a` of `[a.b]`) and never given its own header
    Dotted,     // created by a dotted key (`a` of `a.b = 1`)
    Inline,     // `{ … }`
};

} // namespace platform::toml
