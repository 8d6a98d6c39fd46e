// What every fuzz target of the suite shares: a check that stops the run
// when a property fails (libFuzzer then keeps the input), and a reader that
// takes numbers and pieces off the front of the input.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The entry points libFuzzer (or the corpus replay) calls.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

// Aborts with the failed condition and where it is, so that libFuzzer
// reports the input as a finding and the corpus replay fails.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: Eigenschaft verletzt: %s\n", __FILE__, __LINE__,          \
                         #condition);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace marelkon::fuzzing {

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size)
        : bytes_(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)) {}

    [[nodiscard]] bool AtEnd() const { return at_ >= bytes_.size(); }
    [[nodiscard]] qsizetype Remaining() const { return bytes_.size() - at_; }

    // One byte, 0 once the input is used up.
    std::uint8_t Byte() { return AtEnd() ? 0 : static_cast<std::uint8_t>(bytes_[at_++]); }
    // A number in [0, bound) from one byte (bound at most 256).
    int Below(int bound) { return bound <= 1 ? 0 : Byte() % bound; }
    // The bytes up to the next `separator` (which is dropped), or the rest.
    QByteArray Piece(char separator) {
        const qsizetype end = bytes_.indexOf(separator, at_);
        const qsizetype stop = end < 0 ? bytes_.size() : end;
        QByteArray piece = bytes_.mid(at_, stop - at_);
        at_ = end < 0 ? bytes_.size() : end + 1;
        return piece;
    }
    QByteArray Rest() {
        QByteArray rest = bytes_.mid(at_);
        at_ = bytes_.size();
        return rest;
    }

private:
    QByteArray bytes_;
    qsizetype at_ = 0;
};

// A small deterministic generator for byte splits, seeded from the input,
// so a finding replays exactly.
class SplitChooser {
public:
    explicit SplitChooser(std::uint64_t seed)
        : state_(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    // A piece length in [1, longest].
    qsizetype Next(qsizetype longest) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return 1 + static_cast<qsizetype>(state_ % static_cast<std::uint64_t>(longest));
    }

private:
    std::uint64_t state_;
};

// No C0 or C1 control character (tabs where allowed) and no unpaired
// surrogate: text the user can be shown.
inline bool IsShowableText(const QString& text, bool tabsAllowed = false) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\t' && tabsAllowed) {
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            return false;
        }
        if (text[i].isHighSurrogate()) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate()) {
                return false;
            }
            ++i;
        } else if (text[i].isLowSurrogate()) {
            return false;
        }
    }
    return true;
}

} // namespace marelkon::fuzzing
