#include "client/messaging/importexport/XlsReaderClient.h"

#include "client/messaging/importexport/XlsReaderAnswer.h"
#include "platform/win/Classes.h"
#include "platform/win/ModulePath.h"
#include "platform/win/SysUtils.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <freexl.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

namespace yb {

namespace {

// freexl takes the lengths in a workbook's directory on trust and reads past its buffers
// when they are damaged: such a directory is refused before freexl sees the file. Only
// the directory chain is walked; anything else is left to freexl's own checks.
bool CompoundDirectoryIsSound(const QByteArray& bytes) {
    const qsizetype size = bytes.size();
    const auto byteAt = [&](qsizetype at) {
        return static_cast<quint32>(static_cast<uchar>(bytes[at]));
    };
    const auto u16 = [&](qsizetype at) -> quint32 {
        return at >= 0 && at + 2 <= size ? byteAt(at) | byteAt(at + 1) << 8 : 0xFFFFFFFF;
    };
    const auto u32 = [&](qsizetype at) -> quint32 {
        return at >= 0 && at + 4 <= size
                   ? byteAt(at) | byteAt(at + 1) << 8 | byteAt(at + 2) << 16 | byteAt(at + 3) << 24
                   : 0xFFFFFFFF;
    };
    if (size < 512 || !bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return true;
    const quint32 shift = u16(0x1E);
    if (shift != 9 && shift != 12) return false;
    const qsizetype sectorSize = qsizetype{1} << shift;
    const qsizetype sectors = size / sectorSize;  // whole sectors after the header and before
    const auto offsetOf = [&](quint32 sector) { return (qsizetype{sector} + 1) * sectorSize; };
    const quint32 perSector = static_cast<quint32>(sectorSize / 4);
    constexpr quint32 kLastSector = 0xFFFFFFFA;

    // The sector table's own sectors: 109 in the header, the rest in the extension chain.
    std::vector<quint32> fat;
    const quint32 fatCount = u32(0x2C);
    if (fatCount > static_cast<quint32>(sectors)) return false;
    for (quint32 i = 0; i < fatCount && i < 109; ++i)
        fat.push_back(u32(0x4C + 4 * qsizetype{i}));
    quint32 difat = u32(0x44);
    for (qsizetype steps = 0; fat.size() < fatCount && difat <= kLastSector; ++steps) {
        if (steps > sectors) return false;
        for (quint32 i = 0; i + 1 < perSector && fat.size() < fatCount; ++i)
            fat.push_back(u32(offsetOf(difat) + 4 * qsizetype{i}));
        difat = u32(offsetOf(difat) + 4 * qsizetype{perSector - 1});
    }
    if (fat.size() < fatCount) return false;
    const auto next = [&](quint32 sector) -> quint32 {
        const quint32 index = sector / perSector;
        if (index >= fat.size() || fat[index] > kLastSector) return 0xFFFFFFFF;
        return u32(offsetOf(fat[index]) + 4 * qsizetype{sector % perSector});
    };

    quint32 sector = u32(0x30);
    for (qsizetype steps = 0; sector <= kLastSector; ++steps) {
        if (steps > sectors || offsetOf(sector) + sectorSize > size) return false;
        for (qsizetype entry = offsetOf(sector); entry < offsetOf(sector) + sectorSize;
             entry += 128) {
            if (bytes[entry + 66] == 0) continue;  // unused
            const quint32 nameSize = u16(entry + 64);
            if (nameSize > 64 || nameSize % 2 != 0) return false;
        }
        sector = next(sector);
    }
    return sector == 0xFFFFFFFE;
}

Exception ReadFailure(const QString& reason) {
    return Exception(QStringLiteral("读取Excel文件出错，") + reason);
}

Exception DamagedFile() {
    return ReadFailure(QStringLiteral("文件已损坏"));
}

// freexl's parse of a sheet is quick; a reader that runs longer has met a damaged file.
constexpr int kReaderCpuSeconds = 20;
constexpr int kReaderWallSeconds = 60;

// How much the reader's heap grows at a time (see ReaderEnvironment).
constexpr std::uint64_t kHeapStep = 32u << 20;

// The reader's address space: the program with its libraries, and freexl's grid of the
// largest claim allowed for the file (two dozen bytes a cell) with the file's texts; beside
// them the file itself, which the reader maps whole, and one step of its heap's growth.
rlim_t ReaderAddressSpace(qint64 fileSize) {
    constexpr std::uint64_t kProgram = 64u << 20;
    constexpr std::uint64_t kCeiling = 512u << 20;
    const auto size = static_cast<std::uint64_t>(fileSize);
    return static_cast<rlim_t>(
        std::min(kCeiling, kProgram + 24 * xlsreader::MaxClaimedCells(size) + 16 * size) + size +
        kHeapStep);
}

// The answer is bounded by the cells the reader may claim; more means a broken reader.
qint64 MaxAnswerSize(qint64 fileSize) {
    const auto size = static_cast<std::uint64_t>(fileSize);
    return static_cast<qint64>(
        std::min<std::uint64_t>(1u << 30, 64 + 5 * xlsreader::MaxClaimedCells(size) + 8 * size));
}

// The reader is a fresh process that fills tens of megabytes at once: its heap on huge pages
// takes one page fault where it would take hundreds (several times the whole read on a
// virtual machine). The heap grows by kHeapStep at a time, so that its top is whole huge
// pages rather than the small pages glibc's usual small steps leave at every extension.
QProcessEnvironment ReaderEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString heap =
        QStringLiteral("glibc.malloc.hugetlb=1:glibc.malloc.top_pad=%1").arg(kHeapStep);
    const QString tunables = environment.value(QStringLiteral("GLIBC_TUNABLES"));
    environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                       tunables.isEmpty() ? heap : tunables + u':' + heap);
    return environment;
}

void StartReader(QProcess& reader, const QString& fileName, qint64 fileSize) {
    const QString program = XlsReaderProgram();
    if (!QFileInfo(program).isExecutable())
        throw ReadFailure(QStringLiteral("找不到程序") + QDir::toNativeSeparators(program));
    reader.setProgram(program);
    reader.setArguments({fileName});
    reader.setStandardInputFile(QProcess::nullDevice());
    reader.setStandardErrorFile(QProcess::nullDevice());
    reader.setProcessEnvironment(ReaderEnvironment());
    const rlim_t addressSpace = ReaderAddressSpace(fileSize);
    reader.setChildProcessModifier([addressSpace] {
        // Between fork and exec: system calls only.
        const rlimit cpu{kReaderCpuSeconds, kReaderCpuSeconds};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit memory{addressSpace, addressSpace};
        ::setrlimit(RLIMIT_AS, &memory);
    });
    reader.start(QIODevice::ReadOnly);
    if (!reader.waitForStarted(kReaderWallSeconds * 1000)) throw ReadFailure(reader.errorString());
}

// Reads the answer's fields in order as the reader writes them, so that the cells are
// decoded while the reader is still walking the sheet. Any read past the answer's end, an
// answer longer than the file allows or a reader that ends abnormally fails the whole read;
// a reader past its deadline is stopped. A reader still running when the reading ends
// (on a failure) is stopped too.
class TAnswerReader {
public:
    TAnswerReader(QProcess& reader, qint64 maxAnswer)
        : reader_(reader), maxAnswer_(maxAnswer), deadline_(qint64{kReaderWallSeconds} * 1000) {}
    TAnswerReader(const TAnswerReader&) = delete;
    TAnswerReader& operator=(const TAnswerReader&) = delete;
    ~TAnswerReader() {
        if (reader_.state() == QProcess::NotRunning) return;
        reader_.kill();
        reader_.waitForFinished();
    }

    std::uint8_t U8() {
        need(1);
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    std::uint32_t U32() {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8)
            value |= std::uint32_t{U8()} << shift;
        return value;
    }
    double Double() {
        std::uint64_t bits = 0;
        for (int shift = 0; shift < 64; shift += 8)
            bits |= std::uint64_t{U8()} << shift;
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QString Text() {
        const std::uint32_t length = U32();
        if (length > maxAnswer_) throw DamagedFile();
        need(static_cast<qsizetype>(length));
        QString text = QString::fromUtf8(bytes_.constData() + at_, length);
        at_ += length;
        return text;
    }

    qint64 MaxAnswer() const { return maxAnswer_; }

    // The answer is whole: nothing follows it and the reader ended normally.
    void ExpectEnd() {
        if (at_ < bytes_.size() || readMore()) throw DamagedFile();
        if (reader_.exitStatus() != QProcess::NormalExit) throw DamagedFile();
    }

private:
    void need(qsizetype count) {
        while (bytes_.size() - at_ < count)
            if (!readMore()) throw DamagedFile();
    }

    // Appends what the reader has written since the last call, waiting for it as long as the
    // reader runs; false once the reader has ended and everything it wrote is read.
    bool readMore() {
        bytes_.remove(0, at_);
        at_ = 0;
        for (;;) {
            const qint64 available = reader_.bytesAvailable();
            if (available > 0) {
                received_ += available;
                if (received_ > maxAnswer_) throw DamagedFile();
                const qsizetype kept = bytes_.size();
                bytes_.resize(kept + available);
                const qint64 read = reader_.read(bytes_.data() + kept, available);
                bytes_.resize(kept + std::max<qint64>(read, 0));
                return true;
            }
            if (reader_.state() == QProcess::NotRunning) return false;
            if (deadline_.hasExpired()) throw ReadFailure(QStringLiteral("读取超时"));
            reader_.waitForReadyRead(
                static_cast<int>(std::max<qint64>(1, deadline_.remainingTime())));
        }
    }

    QProcess& reader_;
    const qint64 maxAnswer_;
    const QDeadlineTimer deadline_;
    QByteArray bytes_;
    qsizetype at_ = 0;
    qint64 received_ = 0;
};

QString CellText(TAnswerReader& answer) {
    switch (answer.U8()) {
        case xlsreader::kEmptyCell:
            return {};
        case xlsreader::kIntCell:
            return QString::number(static_cast<std::int32_t>(answer.U32()));
        case xlsreader::kDoubleCell:
            return FloatToStr(answer.Double());
        case xlsreader::kTextCell:
            return answer.Text();
        default:
            throw DamagedFile();
    }
}

std::vector<QStringList> DecodeAnswer(TAnswerReader& answer) {
    for (const char magic : xlsreader::kMagic)
        if (answer.U8() != static_cast<std::uint8_t>(magic)) throw DamagedFile();
    const auto status = static_cast<std::int32_t>(answer.U32());
    if (status != xlsreader::kCells) {
        // A status ends the answer, or is followed by the claimed extent only.
        if (status == xlsreader::kExtentOutOfProportion) {
            answer.U32();
            answer.U32();
        }
        answer.ExpectEnd();
        if (status == xlsreader::kNoCells) throw Exception(QStringLiteral("文件为空"));
        if (status == xlsreader::kExtentOutOfProportion)
            throw ReadFailure(QStringLiteral("工作表的行列数与文件的大小不符"));
        throw ReadFailure(QStringLiteral("错误代码 %1").arg(status));
    }
    const std::uint32_t rows = answer.U32();
    const std::uint32_t columns = answer.U32();
    // Every cell takes at least its kind byte.
    if (rows == 0 || columns == 0 ||
        std::uint64_t{rows} * columns > static_cast<std::uint64_t>(answer.MaxAnswer()))
        throw DamagedFile();
    std::vector<QStringList> sheet;
    for (std::uint32_t r = 0; r < rows; ++r) {
        QStringList& row = sheet.emplace_back();
        row.reserve(columns);
        for (std::uint32_t c = 0; c < columns; ++c)
            row.append(CellText(answer));
    }
    answer.ExpectEnd();
    return sheet;
}

}  // namespace

QString XlsReaderProgram() {
    return QDir(LibraryFolder()).filePath(QStringLiteral("ybXlsReader"));
}

std::vector<QStringList> ReadXlsSheet(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) throw EReadError(file.errorString());
    const qint64 fileSize = file.size();
    // A cheap early refusal of a directory known to lead freexl astray.
    if (!CompoundDirectoryIsSound(file.readAll()))
        throw ReadFailure(QStringLiteral("错误代码 %1").arg(FREEXL_CFBF_ILLEGAL_FAT_ENTRY));
    file.close();
    QProcess reader;
    StartReader(reader, fileName, fileSize);
    TAnswerReader answer(reader, MaxAnswerSize(fileSize));
    return DecodeAnswer(answer);
}

}  // namespace yb
