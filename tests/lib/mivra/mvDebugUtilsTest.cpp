/*
 * Drives TmvDebugUtils against a FakeDebugViewer and checks the exact texts it sends. The fixture
 * points the runtime folder at a temporary directory and fixes the clock, so every stamp is
 * predictable. It also replaces process launching with a recorder, so the tests can check whether
 * a viewer program is started, and which one, without starting anything.
 */
#include "lib/mivra/mvDebugUtils.h"

#include "FakeDebugViewer.h"
#include "platform/win/Clock.h"
#include "platform/win/ProcessLauncher.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace yb {
namespace {

class DebugFixture : public ::testing::Test {
protected:
    test::TempDir runtime;
    test::ScopedEnv runtimeEnv{"YB_RUNTIME_DIR", QFile::encodeName(runtime.path())};
    ScopedClockOverride clock{[] { return EncodeDateTime(2008, 5, 17, 9, 3, 7); }};
    test::TempDir programDir;
    QStringList launched;
    // Records the program path and reports success; nothing is actually started.
    ScopedProcessLauncher launcher{
        [this](const QString& program, const QStringList&, const QString&) {
            launched.append(program);
            return true;
        }};
};

TEST_F(DebugFixture, TextsCarryTimeStampExceptStreams) {
    const test::FakeDebugViewer viewer;
    TmvDebugUtils debug(programDir.filePath(QStringLiteral("mvDebugInfo")));
    QObject button;
    button.setObjectName(QStringLiteral("btnSend"));
    QByteArray bytes("\x01\xAB\xFF", 3);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    // The buffer is read from offset 2, yet the expected texts give the full size 3 and all three
    // bytes, so the stream is dumped from its start.
    stream.seek(2);

    debug.DebugBool(true);
    debug.DebugBool(false);
    debug.DebugInt(-12);
    debug.DebugFloat(1.5);
    debug.DebugVariant(QVariant());
    debug.DebugFmt(QStringLiteral("%s=%d"), {QStringLiteral("条数"), 3});
    debug.DebugObject(nullptr);
    debug.DebugStream(stream);

    const QString at = QStringLiteral("2008-05-17 09:03:07 - ");
    // true is sent as -1, an empty variant as the bare stamp and a null object as "$0000(nil)".
    // The stream yields two texts without a stamp, with each byte as two upper-case hex digits and
    // a space, for example 0xAB as "AB ".
    EXPECT_EQ(viewer.Texts(),
              (QStringList{at + QStringLiteral("-1"), at + QStringLiteral("0"),
                           at + QStringLiteral("-12"), at + QStringLiteral("1.5"), at,
                           at + QStringLiteral("条数=3"), at + QStringLiteral("$0000(nil)"),
                           QStringLiteral("流的大小为： 3"), QStringLiteral("01 AB FF ")}));

    debug.DebugObject(&button);
    // An object is shown as its address in upper-case hex without padding, followed by
    // (objectName: class name).
    const QString hex = QString::number(reinterpret_cast<quintptr>(&button), 16).toUpper();
    EXPECT_EQ(viewer.Texts().last(), at + u'$' + hex + QStringLiteral("(btnSend: QObject)"));
    EXPECT_TRUE(launched.isEmpty());
}

TEST_F(DebugFixture, MemoryTraceTexts) {
    const test::FakeDebugViewer viewer;
    TmvDebugUtils debug(programDir.filePath(QStringLiteral("mvDebugInfo")));
    debug.MemoryTraceStart(QStringLiteral("导入"));
    debug.MemoryTraceStep(QStringLiteral("读完"));
    debug.MemoryTraceEnd(QStringLiteral("导入"));
    const QStringList texts = viewer.Texts();
    ASSERT_EQ(texts.size(), 3);
    const auto matches = [](const QString& text, const QString& pattern) {
        return QRegularExpression(u'^' + pattern + u'$').match(text).hasMatch();
    };
    const QString at = QStringLiteral("2008-05-17 09:03:07 - ");
    // Memory figures vary between runs, so only their shape is checked: an optional minus sign,
    // digits and group commas.
    const QString n = QStringLiteral("-?[0-9,]+");
    EXPECT_TRUE(matches(texts[0], at + QStringLiteral("导入开始内存 = ") + n))
        << texts[0].toStdString();
    EXPECT_TRUE(matches(
        texts[1], at + QStringLiteral("现在内存 = %1, 减去上次 = %1, 毫秒差值 = %1, 读完").arg(n)))
        << texts[1].toStdString();
    EXPECT_TRUE(matches(
        texts[2], at + QStringLiteral("导入现在内存 = %1, 减去开始 = %1, 共费毫秒 = %1").arg(n)))
        << texts[2].toStdString();
}

TEST_F(DebugFixture, WithoutViewerNothingIsSentAndAnInstalledViewerStartsOnce) {
    TmvDebugUtils notInstalled(programDir.filePath(QStringLiteral("mvDebugInfo")));
    EXPECT_FALSE(notInstalled.SendToViewer(QStringLiteral("无人接收")));
    EXPECT_TRUE(launched.isEmpty());

    // Only the file's presence at the given path matters here; the recorded launcher never runs
    // it.
    const QString program = programDir.write(QStringLiteral("mvDebugInfo"), "#!/bin/false\n");
    TmvDebugUtils installed(program);
    // Both sends fail because no viewer listens yet, but only the first one asks to start the
    // program.
    EXPECT_FALSE(installed.SendToViewer(QStringLiteral("一")));
    EXPECT_FALSE(installed.SendToViewer(QStringLiteral("二")));
    EXPECT_EQ(launched, QStringList{program});

    const test::FakeDebugViewer viewer;
    EXPECT_TRUE(installed.SendToViewer(QStringLiteral("三")));
    // Texts sent while no viewer listened are not queued: only the third arrives.
    EXPECT_EQ(viewer.Texts(), QStringList{QStringLiteral("三")});
}

}  // namespace
}  // namespace yb
