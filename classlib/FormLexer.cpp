// Tokens of the text form format.
#include <array>
#include <cstring>
#include <limits>

#include "classlib/FormText.h"
#include "classlib/SysUtils.h"

namespace Classes::FormText {

namespace {
// Splits form text into tokens, one per call of Next, which skips blanks, looks at the first
// character and hands over to the reader for that sort of token. The readers share FPos, FLine and
// FToken: each consumes exactly its own characters, so that the next call starts on the first one
// it left. Malformed input ends in a TSyntaxError that carries a line number. DescribeToken and
// QuoteString work the other way, from a token to words for a message and from a string to text
// that ReadString can read back.
bool IsIdentStart(int C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; }
bool IsDigit(int C) { return C >= '0' && C <= '9'; }
bool IsIdentChar(int C) { return IsIdentStart(C) || IsDigit(C); }
// Indexed by the character plus one, so the end-of-text value -1 falls on slot 0 and needs no test
// of its own. 'A' is 65, so slot 66 holds 10. Only -1 to 255 are valid, which is why ReadBinary
// casts to unsigned char before it asks.
constexpr std::array<int8_t, 257> HexDigits = [] {
    std::array<int8_t, 257> T{};
    for (int8_t& D : T) D = -1;
    for (int C = '0'; C <= '9'; ++C) T[size_t(C + 1)] = int8_t(C - '0');
    for (int C = 'A'; C <= 'F'; ++C) T[size_t(C + 1)] = int8_t(C - 'A' + 10);
    for (int C = 'a'; C <= 'f'; ++C) T[size_t(C + 1)] = int8_t(C - 'a' + 10);
    return T;
}();

// The value of a hexadecimal digit; -1 for anything else (C is a character or -1).
int HexValue(int C) { return HexDigits[size_t(C + 1)]; }

// Input text quoted back in a message, cut short so a hostile file cannot make
// the message huge.
std::string Shorten(const std::string& S) {
    constexpr size_t Max = 40;
    return S.size() <= Max ? S : S.substr(0, Max) + "...";
}

// Control characters and bytes from 127 up are given by number, so they cannot garble the message:
// a tab reads #9.
std::string DescribeChar(int C) {
    if (C >= 32 && C < 127) return std::string("'") + static_cast<char>(C) + "'";
    return SysUtils::Format("#%d", C);
}

// The first byte holds the length mark and the top bits, each later byte six more bits: code 233
// gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. The code must be no higher than 0x10FFFF and no
// surrogate; ReadString checks both before it calls.
void AppendUtf8(std::string& AOut, uint32_t ACode) {
    if (ACode < 0x80) {
        AOut += static_cast<char>(ACode);
    } else if (ACode < 0x800) {
        AOut += static_cast<char>(0xC0 | (ACode >> 6));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
        AOut += static_cast<char>(0xE0 | (ACode >> 12));
        AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    } else {
        AOut += static_cast<char>(0xF0 | (ACode >> 18));
        AOut += static_cast<char>(0x80 | ((ACode >> 12) & 0x3F));
        AOut += static_cast<char>(0x80 | ((ACode >> 6) & 0x3F));
        AOut += static_cast<char>(0x80 | (ACode & 0x3F));
    }
}
}  // namespace

void TLexer::SkipBlanks() {
    // A byte-order mark is what some editors put in front of a text file.
    if (FPos == 0 && FText.compare(0, 3, "\xEF\xBB\xBF") == 0) FPos = 3;
    for (;;) {
        int C = Peek();
        // Only the line feed counts, so a CR LF pair is one line.
        if (C == '\n') {
            ++FLine;
        } else if (C != ' ' && C != '\t' && C != '\r') {
            return;
        }
        ++FPos;
    }
}

void TLexer::Next() {
    SkipBlanks();
    FToken = TToken();
    // Taken after the blanks, so it is the line the token starts on, even for a binary value that
    // runs over many lines.
    FToken.Line = FLine;
    int C = Peek();
    if (C < 0) {
        FToken.Kind = TTokenKind::Eof;
    } else if (IsIdentStart(C)) {
        ReadIdent();
    } else if (IsDigit(C) || C == '$' || (C == '-' && (IsDigit(Peek(1)) || Peek(1) == '$'))) {
        // A minus sign gets here only with a digit or `$` right after it; on its own it is an
        // invalid character.
        ReadNumber();
    } else if (C == '\'' || C == '#') {
        ReadString();
    } else if (C == '{') {
        ReadBinary();
    } else if (std::string("=:[],()<>.+").find(static_cast<char>(C)) != std::string::npos) {
        FToken.Kind = TTokenKind::Symbol;
        FToken.Symbol = static_cast<char>(C);
        FToken.Text = std::string(1, static_cast<char>(C));
        ++FPos;
    } else {
        throw TSyntaxError{FLine, "Invalid character " + DescribeChar(C)};
    }
}

void TLexer::ReadIdent() {
    size_t Start = FPos;
    while (IsIdentChar(Peek())) ++FPos;
    FToken.Kind = TTokenKind::Ident;
    FToken.Text = FText.substr(Start, FPos - Start);
}

// Collects the magnitude unsigned and applies the sign at the end. Errors wait until the whole
// word has been read, so that the message can quote all of it.
void TLexer::ReadNumber() {
    size_t Start = FPos;
    bool Negative = Peek() == '-';
    if (Negative) ++FPos;
    // The magnitude may reach 2^63 only for a negative value.
    const uint64_t Limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (Negative ? 1 : 0);
    uint64_t Value = 0;
    bool Overflow = false;
    bool Float = false;
    if (Peek() == '$') {
        ++FPos;
        if (HexValue(Peek()) < 0) throw TSyntaxError{FLine, "Invalid hexadecimal number"};
        for (int D; (D = HexValue(Peek())) >= 0; ++FPos) {
            if (Value > (Limit - static_cast<uint64_t>(D)) / 16) Overflow = true;
            if (!Overflow) Value = Value * 16 + static_cast<uint64_t>(D);
        }
    } else {
        for (; IsDigit(Peek()); ++FPos) {
            uint64_t D = static_cast<uint64_t>(Peek() - '0');
            // Tested before multiplying, because the product itself could wrap. For a positive
            // number, 922337203685477580 may take a further 7 but not an 8; a negative one may
            // take the 8. After an overflow the digits are still consumed, but Value stands still.
            if (Value > (Limit - D) / 10) Overflow = true;
            if (!Overflow) Value = Value * 10 + D;
        }
        // Without a digit after it the dot is left alone and becomes a symbol token.
        if (Peek() == '.' && IsDigit(Peek(1))) {
            Float = true;
            ++FPos;
            while (IsDigit(Peek())) ++FPos;
        }
        if ((Peek() == 'e' || Peek() == 'E') &&
            (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
            Float = true;
            // Steps over the `e` and the sign or first digit behind it. An `e` without digits is
            // not taken here and turns the word into junk below.
            FPos += 2;
            while (IsDigit(Peek())) ++FPos;
        }
    }
    // `12px` or `$1G` is one malformed word, not a number and a name.
    bool Junk = IsIdentChar(Peek());
    while (IsIdentChar(Peek())) ++FPos;
    std::string Written = FText.substr(Start, FPos - Start);
    if (Junk) throw TSyntaxError{FLine, "Invalid number '" + Shorten(Written) + "'"};
    if (Overflow) throw TSyntaxError{FLine, "Number " + Shorten(Written) + " is too large"};
    FToken.Text = Written;
    if (Float) {
        FToken.Kind = TTokenKind::Float;
        return;
    }
    FToken.Kind = TTokenKind::Integer;
    // The subtraction is unsigned, so a magnitude of 2^63 is handled too; negating it as a signed
    // number would overflow.
    FToken.Int = Negative ? static_cast<int64_t>(0 - Value) : static_cast<int64_t>(Value);
}

// 'text' with '' for a quote, and #nn / #$hh for any character (a code above 127
// is a Unicode code point, stored as UTF-8), written next to each other.
void TLexer::ReadString() {
    std::string Value;
    for (;;) {
        int C = Peek();
        if (C == '\'') {
            ++FPos;
            for (;;) {
                C = Peek();
                if (C < 0 || C == '\n' || C == '\r') throw TSyntaxError{FLine, "Unterminated string"};
                ++FPos;
                if (C == '\'') {
                    // A second quote straight after the first means one quote character: it is
                    // skipped here and the append below stores the other, so 'It''s' gives It's.
                    if (Peek() != '\'') break;
                    ++FPos;
                }
                Value += static_cast<char>(C);
            }
        } else if (C == '#') {
            ++FPos;
            bool Hex = Peek() == '$';
            if (Hex) ++FPos;
            uint32_t Code = 0;
            int Digits = 0;
            for (;; ++FPos, ++Digits) {
                int D = Hex ? HexValue(Peek()) : (IsDigit(Peek()) ? Peek() - '0' : -1);
                if (D < 0) break;
                Code = Code * (Hex ? 16 : 10) + static_cast<uint32_t>(D);
                // Checked at each digit, so Code never grows far enough to wrap its 32 bits.
                if (Code > 0x10FFFF) throw TSyntaxError{FLine, "Invalid character code"};
            }
            // Surrogates are not characters of their own and have no UTF-8 form.
            if (Digits == 0 || (Code >= 0xD800 && Code <= 0xDFFF))
                throw TSyntaxError{FLine, "Invalid character code"};
            AppendUtf8(Value, Code);
        } else {
            // Pieces join only when nothing stands between them; a blank ends the token.
            break;
        }
    }
    FToken.Kind = TTokenKind::String;
    FToken.Text = std::move(Value);
}

void TLexer::ReadBinary() {
    // An unclosed value is reported where it opens, since FLine would by then be at the end of the
    // text.
    const int StartLine = FLine;
    ++FPos;
    std::vector<uint8_t> Bytes;
    // Bitmaps make long runs of digits: room for all of them up to the brace,
    // and whole pairs decoded in a tight loop; the rest goes character by character.
    const char* Text = FText.data();
    const size_t Size = FText.size();
    const void* Brace = std::memchr(Text + FPos, '}', Size - FPos);
    Bytes.reserve(((Brace ? size_t(static_cast<const char*>(Brace) - Text) : Size) - FPos) / 2);
    int High = -1;
    for (;;) {
        // Pairs can be taken only while no single digit is waiting, or the bytes would be out of
        // step. In `4 1` the pair test fails at the blank, High keeps the 4, and the 1 completes
        // 0x41.
        if (High < 0) {
            while (FPos + 1 < Size) {
                const int A = HexValue(static_cast<unsigned char>(Text[FPos]));
                const int B = HexValue(static_cast<unsigned char>(Text[FPos + 1]));
                // -1 has the sign bit set, so one test covers both digits.
                if ((A | B) < 0) break;
                Bytes.push_back(static_cast<uint8_t>(A * 16 + B));
                FPos += 2;
            }
        }
        int C = Peek();
        if (C < 0) throw TSyntaxError{StartLine, "Unterminated binary value"};
        ++FPos;
        if (C == '}') break;
        if (C == '\n') {
            // SkipBlanks never sees the line breaks inside the braces, so they are counted here.
            ++FLine;
            continue;
        }
        if (C == ' ' || C == '\t' || C == '\r') continue;
        int D = HexValue(C);
        if (D < 0) throw TSyntaxError{FLine, "Invalid character " + DescribeChar(C) + " in binary value"};
        if (High < 0) {
            High = D;
        } else {
            Bytes.push_back(static_cast<uint8_t>(High * 16 + D));
            High = -1;
        }
    }
    if (High >= 0) throw TSyntaxError{FLine, "Binary value has an odd number of hexadecimal digits"};
    FToken.Kind = TTokenKind::Binary;
    FToken.Bytes = std::move(Bytes);
}

std::string DescribeToken(const TToken& AToken) {
    switch (AToken.Kind) {
        case TTokenKind::Eof: return "end of file";
        case TTokenKind::Ident: return "'" + Shorten(AToken.Text) + "'";
        case TTokenKind::Integer:
        case TTokenKind::Float: return Shorten(AToken.Text);
        case TTokenKind::String: return "a string";
        case TTokenKind::Binary: return "a binary value";
        case TTokenKind::Symbol: return std::string("'") + AToken.Symbol + "'";
    }
    return "?";
}

// Control characters go outside the quotes as #nn, because ReadString refuses a line break inside
// them: a, line feed, b becomes 'a'#10'b'. Bytes above 127 are copied as they are, which keeps
// UTF-8 intact. An empty value still needs its two quotes, or there would be no token at all.
std::string QuoteString(const std::string& AValue) {
    if (AValue.empty()) return "''";
    std::string Out;
    bool InQuote = false;
    for (char Ch : AValue) {
        unsigned char C = static_cast<unsigned char>(Ch);
        if (C < 32 || C == 127) {
            if (InQuote) Out += '\'';
            InQuote = false;
            Out += '#';
            Out += std::to_string(C);
        } else {
            if (!InQuote) Out += '\'';
            InQuote = true;
            Out += Ch;
            if (Ch == '\'') Out += '\'';
        }
    }
    if (InQuote) Out += '\'';
    return Out;
}

}  // namespace Classes::FormText
