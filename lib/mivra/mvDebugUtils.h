#pragma once

#include "lib/mivra/mvRuntimeIntf.h"

#include <atomic>

namespace yb {

// The viewer's socket: "mvDebugInfo.sock" in the user's runtime folder (mode 0700).
QString DebugViewerSocketPath();
// The viewer program, "mvDebugInfo" in the host executable's folder.
QString DebugViewerProgram();

// Sends diagnostic lines to the debug viewer over a local socket, starting the viewer once
// per object when it is installed but not running. Each text goes as UTF-8 followed by a zero
// byte; the viewer answers one byte when it has handled it, and the send waits for that.
// Without a viewer every call is a silent no-op. Texts go only to a viewer of the same user.
class TmvDebugUtils final : public ImvDebugUtils {
public:
    explicit TmvDebugUtils(QString viewerProgram = DebugViewerProgram());

    void DebugFmt(const QString& fmt, const QVariantList& args) override;
    void Debug(const QString& text) override;
    void DebugInt(int value) override;
    void DebugFloat(double value) override;
    void DebugBool(bool value) override;
    void DebugVariant(const QVariant& value) override;
    void DebugObject(const QObject* object) override;
    void DebugStream(QIODevice& stream) override;
    void MemoryTraceStart(const QString& title) override;
    void MemoryTraceStep(const QString& text) override;
    void MemoryTraceEnd(const QString& title) override;

    // Sends one text as it stands; false when no viewer took it.
    bool SendToViewer(const QString& text);

private:
    QString viewerProgram_;
    std::atomic_bool viewerStarted_{false};
};

}  // namespace yb
