#pragma once

#include <QString>
#include <QStringView>

#include <iterator>

namespace yb {

// Bytes a character takes in the GBK code page (936): one for ASCII and the euro sign,
// two for every other character. A character GBK can't hold also counts two, the width a
// double-byte replacement would take.
int GbkCharBytes(char32_t c);
// Bytes of the whole text in GBK, counted as above.
int GbkByteLength(QStringView text);

// The left part of a text that fits in n GBK bytes. Characters are never split: when byte n
// would fall inside a double-byte character that character is dropped and, unless fill is
// #0, fill is appended in its place (so the result again takes n bytes). Empty when n <= 0;
// the whole text when it takes n bytes or fewer.
QString CopyLeftMbcs(QStringView text, int n, QChar fill);

// Calls callback(data, list, index, item) for each item in order. Stops with false at the
// first false; true otherwise.
template <class List, class Data, class Callback>
bool ForEachListItem(List& list, Callback&& callback, Data data) {
    const auto count = static_cast<int>(std::size(list));
    for (int index = 0; index < count; ++index) {
        if (!callback(data, list, index, list[index])) return false;
    }
    return true;
}

}  // namespace yb
