/*
 * Gives tests a temporary folder, files in it and environment variables that are undone when their
 * objects die. In ScopedSettingsRoot the folder is declared before the variable, so it exists
 * before YB_REGISTRY_DIR names it and outlives the restore.
 */
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace yb::test {

TempDir::TempDir() {
    if (!dir_.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::write(const QString& name, const QByteArray& bytes) const {
    const QString path = filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    return path;
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value) : name_(name) {
    // Only a set variable is remembered, so the destructor unsets one that was absent rather than
    // leaving it empty.
    if (qEnvironmentVariableIsSet(name)) previous_ = qgetenv(name);
    qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (previous_) {
        qputenv(name_.constData(), *previous_);
    } else {
        qunsetenv(name_.constData());
    }
}

ScopedSettingsRoot::ScopedSettingsRoot()
    : env_("YB_REGISTRY_DIR", QFile::encodeName(dir_.path())) {}

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace yb::test
