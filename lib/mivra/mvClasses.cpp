/*
 * Name-based class records and an object list. Each TmvObject descendant gets a static TmvClass
 * chain through YB_MV_CLASS that ends at the record named TObject, and ClassNameInherits walks
 * that chain comparing names, while ClassNameOf demangles the C++ runtime type instead.
 * TmvObjectList stores entries that hold an optional owning pointer beside a raw pointer, and
 * checkIndex guards every indexed call.
 */
#include "lib/mivra/mvClasses.h"

#include "platform/win/SysUtils.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace yb {

const TmvClass& TmvObject::StaticClass() {
    static const TmvClass info{"TObject", nullptr};
    return info;
}

QString ClassNameOf(const std::type_info& type) {
    int status = 0;
    // When demangling fails, the status is nonzero or the result is null, and the raw mangled name
    // is used instead.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    const QString name =
        QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    // Cuts at the last "::" outside template arguments and parentheses.
    int depth = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c == u'<' || c == u'(') {
            ++depth;
        } else if (c == u'>' || c == u')') {
            --depth;
        } else if (depth == 0 && c == u':' && i + 1 < name.size() && name[i + 1] == u':') {
            start = i + 2;
        }
    }
    return name.mid(start);
}

bool ClassNameInherits(const TmvClass& type, QStringView name) {
    // The walk stops at the record named TObject or at a null parent, so "TObject" itself never
    // matches.
    for (const TmvClass* c = &type; c && qstrcmp(c->Name, "TObject") != 0; c = c->Parent) {
        if (name.compare(QLatin1StringView(c->Name), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

bool InheritsFromByName(const TmvObject* object, const TmvClass& type) {
    if (!object) return false;
    return ClassNameInherits(object->ClassType(), QString::fromLatin1(type.Name));
}

TmvObjectList::TmvObjectList(bool ownsObjects) : ownsObjects_(ownsObjects) {}

void TmvObjectList::checkIndex(int index, bool forInsert) const {
    // Insert positions run from 0 to Count and the others from 0 to Count-1; with 3 items, Insert
    // accepts 3 but Items(3) throws.
    if (index < 0 || index > Count() || (!forInsert && index == Count())) {
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    }
}

TmvObject* TmvObjectList::Items(int index) const {
    checkIndex(index, false);
    return items_[static_cast<std::size_t>(index)].object;
}

int TmvObjectList::Add(std::unique_ptr<TmvObject> object) {
    const int index = Count();
    Insert(index, std::move(object));
    return index;
}

void TmvObjectList::Insert(int index, std::unique_ptr<TmvObject> object) {
    YB_ASSERT(ownsObjects_ && object);
    checkIndex(index, true);
    // The raw pointer is taken before the move, so the entry keeps a usable pointer next to its
    // owner.
    TmvObject* raw = object.get();
    items_.insert(items_.begin() + index, Entry{std::move(object), raw});
}

int TmvObjectList::Add(TmvObject& object) {
    const int index = Count();
    Insert(index, object);
    return index;
}

void TmvObjectList::Insert(int index, TmvObject& object) {
    YB_ASSERT(!ownsObjects_);
    checkIndex(index, true);
    // Entries of a non-owning list leave the owning pointer null, so RemoveAt hands back null for
    // them.
    items_.insert(items_.begin() + index, Entry{nullptr, &object});
}

std::unique_ptr<TmvObject> TmvObjectList::RemoveAt(int index) {
    checkIndex(index, false);
    std::unique_ptr<TmvObject> owned = std::move(items_[static_cast<std::size_t>(index)].owned);
    items_.erase(items_.begin() + index);
    return owned;
}

void TmvObjectList::Delete(int index) {
    // The returned owner is dropped here, which frees an owned object.
    RemoveAt(index);
}

}  // namespace yb
