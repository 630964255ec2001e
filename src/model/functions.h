#pragma once

// Conversions between the three textual forms of values that pass between the
// program and a module: hex text (two digits per byte), byte strings (one byte
// per element, code 0 included) and decimal text.
//
// Texts are QStrings whose characters are all in the one-byte range 0..255
// (Latin-1); byte strings are QByteArrays. None of these functions reports an
// error: bad input leads to a defined ordinary result (see each function).
//
// Where a function takes an operand "in and out", it has two overloads: one
// taking a non-const reference, which hands the cleaned operand back to the
// caller, and one taking a const reference for temporaries and constants.

#include <QByteArray>
#include <QString>

namespace modcfg {

// Each byte as two upper-case hex digits, no separator. Empty gives empty.
QString StrToHex(const QByteArray &bytes);
// As StrToHex, one blank between pairs ("41 42").
QString StrToHexSpaced(const QByteArray &bytes);

// Keeps only the hex digits of text; an odd count of them gives an empty
// result and leaves text as it was, an even count replaces text by the kept
// digits and turns each pair into one byte.
QByteArray HexToStr(QString &text);
QByteArray HexToStr(const QString &text);

// The leading number of dec, read as LeadingNumber reads it but without its
// limit (a number beyond a double is the largest double), as exactly
// 2 * count hex digits of its low bytes; order != 0: most significant first.
// Counts above 32767 are taken as 32767; counts of 0 or less give empty text.
QString DecToHex(const QString &dec, int count, int order);
// The first count bytes of hex (blanks removed, optional leading 0X, padded
// with zeros on the left for order != 0, on the right for order 0) as
// decimal text; 10^15 and more in exponent form with 15 significant digits.
QString HexToDec(const QString &hex, qint32 count, int order);

QString LongToHex(double value);             // 8 digits, most significant first
double HexToLong(const QString &hex);        // 4 bytes, most significant first
QByteArray LongToBytes(double value);        // 4 bytes, least significant first
double BytesToLong(const QByteArray &bytes); // 4 bytes, least significant first

bool IsHexString(const QString &text); // non-empty, only 0-9 A-F a-f
bool IsDecString(const QString &text); // non-empty, only 0-9

// Removes blanks, tabs, CR, LF and every "0X" (any case), upper-cases; the
// rest if it is hex text (odd digit counts allowed), otherwise empty.
QString CleanHex(const QString &text);

// Bit n of hex text; order 0: byte 0 is the first digit pair, order 1: byte 0
// is the last digit pair. False beyond the text and for other orders.
bool TestBit(const QString &hex, qint32 bit, int order);

// Bytewise logic on hex text through HexToStr (operands cleaned in and out).
QString HexAnd(QString &a, QString &b);
QString HexAnd(const QString &a, const QString &b);
QString HexOr(QString &a, QString &b);
QString HexOr(const QString &a, const QString &b);
QString HexNot(QString &a);
QString HexNot(const QString &a);

// Right-aligned bytewise AND / OR of y into x; bytes of x without a partner
// in y become 0 for both. x keeps its length.
void AndBytes(QByteArray &x, const QByteArray &y);
void OrBytes(QByteArray &x, const QByteArray &y);
void NotBytes(QByteArray &x);

// The leading decimal number of text, read by the one rule that every
// "leading number" of the program follows (DecToHex, port numbers after
// "COM", lengths in editor boxes, counters in the settings): blanks (code 32)
// are skipped wherever they stand before the number ends, then an optional
// sign, digits and an optional fraction after a point; no exponent ("1e3"
// is 1). Reading stops at the first other character: a tab, CR or LF, a
// second sign or point, a letter. Nothing readable gives 0.
// The result is finite and at most 2^63 - 1024 in magnitude (larger numbers
// are limited to that), so it always converts to a 64-bit integer.
double LeadingNumber(const QString &text);

// text with its control characters (C0, DEL and C1) written out: "\t",
// "\r", "\n" and "\x00" for the others, so that what a module or a file
// holds can neither break a line of a list nor hide in it, nor move the
// cursor of a terminal. With lineBreaks, CR and LF stay as they are. Every
// other character (a backslash too) is kept.
QString VisibleText(const QString &text, bool lineBreaks = false);

} // namespace modcfg
