#pragma once

#include "lib/mivra/mvRuntimeIntf.h"

#include <QStringList>

#include <array>

namespace yb {

// The handle of the binary that holds the runtime (the plug-in when linked into it).
TModuleHandle HInstance();

// The version information of a file. Shared objects carry no version resource here: only
// this module has one, its version being fixed when it is built; any other file has none.
class TmvVersionInfo {
public:
    explicit TmvVersionInfo(const QString& fileName);

    bool HasInfo() const { return hasInfo_; }
    // "CompanyName", "FileDescription", "FileVersion", ...; "N/A" for any name without info.
    QString GetString(const QString& name) const;
    const std::array<int, 4>& Numbers() const { return numbers_; }

    static const QStringList& StringNames();

private:
    bool hasInfo_ = false;
    QStringList strings_;
    std::array<int, 4> numbers_{};
};

// Splits a version text at dots (and blanks) into four numbers; a part that is no number
// and a missing part count 0.
std::array<int, 4> ParseVersion(const QString& text);

class TmvModuleUtils final : public ImvModuleUtils {
public:
    QString GetExeFileName() override;
    QString GetExeName() override;
    QString GetExeDir() override;
    QString GetModuleFileName(TModuleHandle module) override;
    QString GetModuleName(TModuleHandle module) override;
    QString GetModuleDir(TModuleHandle module) override;
    QString GetFileVersion(const QString& fileName) override;
    QString GetModuleVersion(TModuleHandle module) override;
    int CompareVersion(const QString& version1, const QString& version2) override;
    void* GetProcAddressEx(const QString& libraryName, const QString& entryName,
                           TLibHandle& library) override;
    void FreeLibraryEx(TLibHandle& library) override;
    void GetFileVersionNumbers(const QString& fileName, int& major, int& minor, int& release,
                               int& build) override;
};

}  // namespace yb
