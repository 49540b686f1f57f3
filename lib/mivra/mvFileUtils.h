#pragma once

#include "lib/mivra/mvRuntimeIntf.h"

namespace yb {

// File and folder operations whose failures raise Exception with a Chinese message that
// carries the system's error text. Paths use "/"; a folder "with trailing slash" ends in "/".
// Walks over folders never follow symbolic links: a link is deleted or copied as a link.
class TmvFileUtils final : public ImvFileUtils {
public:
    qint64 GetFileSize(const QString& path) override;
    QString ExpandAppPath(const QString& path) override;
    void CheckFileName(const QString& name) override;
    QString RemoveExtension(const QString& name) override;
    TDateTime GetFileDate(const QString& path) override;
    void SetFileDate(const QString& file, TDateTime date) override;
    void CheckFileExists(const QString& file, bool mustExist) override;
    void DeleteFileEx(const QString& file) override;
    bool DeleteIfExists(const QString& file) override;
    void RenameFileEx(const QString& oldName, const QString& newName) override;
    bool CopyFileEx(const QString& source, const QString& target, bool failIfExists,
                    bool raiseOnError) override;
    bool MoveFileEx(const QString& source, const QString& target, bool replace,
                    bool raiseOnError) override;
    QString IncludeTrailingSlash(const QString& path) override;
    bool ForceDirectory(const QString& folder) override;
    void ListFiles(const QString& folder, QStringList& list, const QString& mask) override;
    void CopyDirectory(const QString& source, const QString& target, bool recursive) override;
    void DeleteDirectory(const QString& folder) override;
    void DeleteFiles(const QString& folder, const QString& mask) override;
};

}  // namespace yb
