/*
 * Picks a value from a list by zero-based index, or one of two texts by a flag; a missing choice
 * gives an empty text or zero.
 */
#include "marelkon/TextChoice.h"

namespace marelkon {

namespace {

template <class T>
T Choose(int index, std::initializer_list<T> values, T none) {
    // Indexes above 9 give `none` even when the list is longer.
    if (index < 0 || index > 9 || static_cast<size_t>(index) >= values.size()) {
        return none;
    }
    return *(values.begin() + index);
}

} // namespace

QString ChooseText(int index, std::initializer_list<QString> texts) {
    return Choose(index, texts, QString());
}

qint32 ChooseLong(int index, std::initializer_list<qint32> values) {
    return Choose(index, values, qint32{0});
}

QString IIfText(bool flag, const QString& ifTrue, const QString& ifFalse) {
    return flag ? ifTrue : ifFalse;
}

} // namespace marelkon
