/*
 * Finds the executable's and a module's files through /proc/self/exe and dladdr, loads libraries
 * with dlopen, and parses and compares four-part version numbers. Version strings come only from
 * the YB_MODULE_VERSION build define, and only for this library's own file; any other file gets no
 * version info. ParseVersion feeds both TmvVersionInfo's numbers and CompareVersion, so both read
 * a version text the same way.
 */
#include "lib/mivra/mvModuleUtils.h"

#include "platform/win/ModulePath.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#ifndef YB_MODULE_VERSION
#define YB_MODULE_VERSION ""
#endif

namespace yb {

TModuleHandle HInstance() {
    // This function's address lies inside the library that holds this code, so dladdr on it finds
    // this library's file.
    return reinterpret_cast<TModuleHandle>(&HInstance);
}

const QStringList& TmvVersionInfo::StringNames() {
    static const QStringList names = {
        QStringLiteral("CompanyName"),      QStringLiteral("FileDescription"),
        QStringLiteral("FileVersion"),      QStringLiteral("InternalName"),
        QStringLiteral("LegalCopyright"),   QStringLiteral("LegalTrademarks"),
        QStringLiteral("OriginalFilename"), QStringLiteral("ProductName"),
        QStringLiteral("ProductVersion"),   QStringLiteral("Comments")};
    return names;
}

TmvVersionInfo::TmvVersionInfo(const QString& fileName) {
    YB_ASSERT(!fileName.isEmpty());
    const QString canonical = QFileInfo(fileName).canonicalFilePath();
    const QString own = QString::fromUtf8(YB_MODULE_VERSION);
    // Version data exists only for this library's own canonical path, and only when a version was
    // built in; otherwise hasInfo_ stays false and GetString answers "N/A".
    if (canonical.isEmpty() || canonical != LibraryFileName() || own.isEmpty()) return;
    hasInfo_ = true;
    for (const QString& name : StringNames()) {
        const bool version = name == u"FileVersion" || name == u"ProductVersion";
        // Only FileVersion and ProductVersion carry text. The other names get empty strings in
        // StringNames' order, so the index found in GetString lines up.
        strings_.append(version ? own : QString());
    }
    numbers_ = ParseVersion(GetString(QStringLiteral("FileVersion")));
}

QString TmvVersionInfo::GetString(const QString& name) const {
    if (!hasInfo_) return QStringLiteral("N/A");
    const qsizetype index = StringNames().indexOf(name);
    return index < 0 ? QString() : strings_.at(index);
}

std::array<int, 4> ParseVersion(const QString& text) {
    QStringList parts;
    for (const QString& piece : text.split(u'.')) {
        // The words of each dot-separated piece become separate parts, so "1.2 beta.3" gives the
        // parts 1, 2, beta, 3 and the numbers 1, 2, 0, 3.
        const QStringList words = piece.split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            // An empty piece still takes a slot, so "1..3" gives 1, 0, 3, 0.
            parts.append(QString());
        } else {
            parts.append(words);
        }
    }
    std::array<int, 4> numbers{};
    for (std::size_t i = 0; i < numbers.size() && i < static_cast<std::size_t>(parts.size()); ++i) {
        bool ok = false;
        const int n = parts.at(static_cast<qsizetype>(i)).trimmed().toInt(&ok);
        // A part that is no number counts as 0, a missing part stays 0, and parts after the fourth
        // are ignored.
        numbers[i] = ok ? n : 0;
    }
    return numbers;
}

QString TmvModuleUtils::GetExeFileName() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString TmvModuleUtils::GetExeName() {
    return QFileInfo(GetExeFileName()).fileName();
}

QString TmvModuleUtils::GetExeDir() {
    return QFileInfo(GetExeFileName()).absolutePath() + u'/';
}

QString TmvModuleUtils::GetModuleFileName(TModuleHandle module) {
    Dl_info info{};
    if (!module || ::dladdr(module, &info) == 0 || !info.dli_fname) return {};
    const QString name = QFile::decodeName(info.dli_fname);
    const QString canonical = QFileInfo(name).canonicalFilePath();
    return canonical.isEmpty() ? name : canonical;
}

QString TmvModuleUtils::GetModuleName(TModuleHandle module) {
    return QFileInfo(GetModuleFileName(module)).fileName();
}

QString TmvModuleUtils::GetModuleDir(TModuleHandle module) {
    return QFileInfo(GetModuleFileName(module)).absolutePath() + u'/';
}

QString TmvModuleUtils::GetFileVersion(const QString& fileName) {
    const auto n = TmvVersionInfo(fileName).Numbers();
    if (n == std::array<int, 4>{}) return {};
    return Format(u"%d.%d.%d.%d", {n[0], n[1], n[2], n[3]});
}

QString TmvModuleUtils::GetModuleVersion(TModuleHandle module) {
    const QString file = GetModuleFileName(module);
    return file.isEmpty() ? QString() : GetFileVersion(file);
}

int TmvModuleUtils::CompareVersion(const QString& version1, const QString& version2) {
    const auto a = ParseVersion(version1);
    const auto b = ParseVersion(version2);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Parts are compared from the first on, so "1.10" against "1.9" gives 1, because 10 > 9.
        if (a[i] != b[i]) return a[i] > b[i] ? 1 : -1;
    }
    return 0;
}

void* TmvModuleUtils::GetProcAddressEx(const QString& libraryName, const QString& entryName,
                                       TLibHandle& library) {
    // A handle that is already set is reused, and only the entry is looked up. The handle stays
    // with the caller, who frees it with FreeLibraryEx.
    if (!library) {
        library = ::dlopen(QFile::encodeName(libraryName).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) throw Exception(Format(u"无法加载“%s”", {libraryName}));
    }
    void* entry = ::dlsym(library, entryName.toUtf8().constData());
    if (!entry) throw Exception(Format(u"“%s”无法获取“%s”方法入口", {libraryName, entryName}));
    return entry;
}

void TmvModuleUtils::FreeLibraryEx(TLibHandle& library) {
    if (!library) return;
    ::dlclose(library);
    // The null handle lets a later GetProcAddressEx load the library again and makes a second free
    // do nothing.
    library = nullptr;
}

void TmvModuleUtils::GetFileVersionNumbers(const QString& fileName, int& major, int& minor,
                                           int& release, int& build) {
    // Any file but this library's own gives zeros for all four numbers.
    const auto n = TmvVersionInfo(fileName).Numbers();
    major = n[0];
    minor = n[1];
    release = n[2];
    build = n[3];
}

}  // namespace yb
