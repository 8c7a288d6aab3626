// Tokens of the text form format, shared by the form reader and writer. Not part
// of the class library's interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>
#include "platform/visibility.h"

TOVREN_PUBLIC_BEGIN

namespace Classes::FormText {

// Nesting deeper than this is refused on reading and never produced on writing:
// real forms stay far below it, and recursion must not be driven by the input.
constexpr int MaxObjectDepth = 64;
// `A.B.C = ...` through nested object properties.
constexpr int MaxPathDepth = 16;

enum class TTokenKind { Eof, Ident, Integer, Float, String, Binary, Symbol };

struct TToken {
    TTokenKind Kind = TTokenKind::Eof;
    int Line = 1;
    std::string Text;            // Ident: the name; String: the value; Integer/Float: as written
    int64_t Int = 0;             // Integer
    std::vector<uint8_t> Bytes;  // Binary
    char Symbol = 0;             // Symbol
};

// A malformed token; the reader adds the property being read.
struct TSyntaxError {
    int Line;
    std::string Message;
};

// Splits the text into tokens, one at a time, so that an error is met while the
// property it belongs to is being read. Adjacent quoted strings and #nn codes form
// one String token; a `{ ... }` block forms one Binary token.
class TLexer {
public:
    explicit TLexer(const std::string& AText) : FText(AText) {}
    // Reads the next token into Current(); throws TSyntaxError.
    void Next();
    const TToken& Current() const { return FToken; }
    int Line() const { return FLine; }

private:
    int Peek(size_t AOffset = 0) const {
        return FPos + AOffset < FText.size() ? static_cast<unsigned char>(FText[FPos + AOffset]) : -1;
    }
    void SkipBlanks();
    void ReadIdent();
    void ReadNumber();
    void ReadString();
    void ReadBinary();

    const std::string& FText;
    size_t FPos = 0;
    int FLine = 1;
    TToken FToken;
};

// How a token is named in an error message.
std::string DescribeToken(const TToken& AToken);
// A string value as the form format writes it: quoted runs with '' for a quote,
// and #nn for control characters.
std::string QuoteString(const std::string& AValue);

}  // namespace Classes::FormText

TOVREN_PUBLIC_END
