#pragma once

// File type ids of documents, stored as plain ints (settings key "global/enumDocType", type lists of dialogs).
// The order is also the order of the type list shown to the user.
namespace DocType {
enum Id : int {
    Default = 0,
    CPP,
    CSharp, // "C#"
    CSS,
    FSharp, // "F#"
    HLSL,
    HTML,
    JAVA,
    JS,
    LOG,
    MARKDN,
    PASCAL,
    PERL,
    PHP,
    PYTHON,
    RUBY,
    SQL,
    TXT,
    Count
};
} // namespace DocType
