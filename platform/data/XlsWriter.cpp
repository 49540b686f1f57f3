#include "platform/data/XlsWriter.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>

namespace yb {

namespace {

// ---- Little-endian output ----

class TBytes {
public:
    QByteArray Data;

    void U8(quint8 v) { Data.append(static_cast<char>(v)); }
    void U16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        Data.append(b, 2);
    }
    void U32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        Data.append(b, 4);
    }
    void Utf16(QStringView text) {
        for (const QChar c : text)
            U16(c.unicode());
    }
    void Zeros(qsizetype n) { Data.append(n, '\0'); }
    qsizetype Size() const { return Data.size(); }
    void PatchU32(qsizetype at, quint32 v) { qToLittleEndian(v, Data.data() + at); }
};

// ---- BIFF8 records ----

constexpr quint16 rtBof = 0x0809;
constexpr quint16 rtEof = 0x000A;
constexpr quint16 rtCodepage = 0x0042;
constexpr quint16 rtWindow1 = 0x003D;
constexpr quint16 rtFont = 0x0031;
constexpr quint16 rtXf = 0x00E0;
constexpr quint16 rtStyle = 0x0293;
constexpr quint16 rtBoundSheet = 0x0085;
constexpr quint16 rtSst = 0x00FC;
constexpr quint16 rtContinue = 0x003C;
constexpr quint16 rtExtSst = 0x00FF;
constexpr quint16 rtDimensions = 0x0200;
constexpr quint16 rtWindow2 = 0x023E;
constexpr quint16 rtLabelSst = 0x00FD;

// The largest data part of one record.
constexpr qsizetype kMaxRecordData = 8224;
// Style formats 0-14, then the one cell format.
constexpr quint16 kStyleXfCount = 15;
constexpr quint16 kCellXf = 15;

void Record(TBytes& out, quint16 type, const QByteArray& data) {
    out.U16(type);
    out.U16(static_cast<quint16>(data.size()));
    out.Data.append(data);
}

void Bof(TBytes& out, quint16 kind) {
    TBytes d;
    d.U16(0x0600);  // BIFF8
    d.U16(kind);    // 0x0005 workbook globals, 0x0010 worksheet
    d.U16(0x0DBB);  // build
    d.U16(0x07CC);  // year
    d.U32(0);       // file history
    d.U32(0x0006);  // lowest version that can read it
    Record(out, rtBof, d.Data);
}

void Font(TBytes& out) {
    const QString name = QStringLiteral("Arial");
    TBytes d;
    d.U16(200);     // height in twips (10 points)
    d.U16(0);       // attributes
    d.U16(0x7FFF);  // colour: automatic
    d.U16(400);     // weight: normal
    d.U16(0);       // escapement
    d.U8(0);        // underline
    d.U8(0);        // family
    d.U8(0);        // character set
    d.U8(0);        // reserved
    d.U8(static_cast<quint8>(name.size()));
    d.U8(0x01);  // UTF-16 characters
    d.Utf16(name);
    Record(out, rtFont, d.Data);
}

void Xf(TBytes& out, bool style) {
    TBytes d;
    d.U16(0);  // font
    d.U16(0);  // number format: General
    // Locked; a style format also has the style bit and its parent field at 0xFFF.
    d.U16(style ? 0xFFF5 : 0x0001);
    d.U8(0x20);              // alignment: bottom, general
    d.U8(0);                 // rotation
    d.U8(0);                 // indent, shrink, direction
    d.U8(style ? 0 : 0xF8);  // a cell format uses its own attributes
    d.U32(0);                // borders
    d.U32(0);
    d.U16(0x20C0);  // pattern colours: automatic
    Record(out, rtXf, d.Data);
}

// The shared string table, continued in CONTINUE records when it outgrows a record. A
// string's length and flags always stay in one record; its characters may go on in the next,
// which then starts with the flags byte again.
class TSstWriter {
public:
    TSstWriter(TBytes& out, quint32 totalCount, quint32 uniqueCount)
        : out_(out), buckets_(std::max<quint32>(8, (uniqueCount + 127) / 128)) {
        start(rtSst);
        data_.U32(totalCount);
        data_.U32(uniqueCount);
    }

    void Add(QStringView text) {
        if (room() < 3 + (text.isEmpty() ? 0 : 2)) next();
        if (count_ % buckets_ == 0)
            extSst_.emplace_back(static_cast<quint32>(recordStart_ + 4 + data_.Size()),
                                 static_cast<quint16>(4 + data_.Size()));
        ++count_;
        data_.U16(static_cast<quint16>(text.size()));
        data_.U8(0x01);  // UTF-16 characters
        qsizetype done = 0;
        while (done < text.size()) {
            qsizetype fit = room() / 2;
            if (fit == 0) {
                next();
                data_.U8(0x01);
                fit = room() / 2;
            }
            const qsizetype n = std::min(fit, text.size() - done);
            data_.Utf16(text.mid(done, n));
            done += n;
        }
    }

    void Finish() {
        flush();
        TBytes d;
        d.U16(static_cast<quint16>(buckets_));
        for (const auto& [position, offset] : extSst_) {
            d.U32(position);
            d.U16(offset);
            d.U16(0);
        }
        Record(out_, rtExtSst, d.Data);
    }

private:
    qsizetype room() const { return kMaxRecordData - data_.Size(); }
    void start(quint16 type) {
        type_ = type;
        recordStart_ = out_.Size();
        data_.Data.clear();
    }
    void flush() { Record(out_, type_, data_.Data); }
    void next() {
        flush();
        start(rtContinue);
    }

    TBytes& out_;
    TBytes data_;
    quint16 type_ = rtSst;
    qsizetype recordStart_ = 0;
    quint32 buckets_;
    quint32 count_ = 0;
    std::vector<std::pair<quint32, quint16>> extSst_;
};

void CheckSheet(const TXlsSheet& sheet) {
    if (sheet.Name.isEmpty() || sheet.Name.size() > 31)
        throw EXlsError(QStringLiteral("工作表名称无效"));
    if (sheet.Rows.size() > static_cast<std::size_t>(kXlsMaxRows))
        throw EXlsError(QStringLiteral("行数超过了Excel工作表的上限 %1").arg(kXlsMaxRows));
    for (const QStringList& row : sheet.Rows) {
        if (row.size() > kXlsMaxCols)
            throw EXlsError(QStringLiteral("列数超过了Excel工作表的上限 %1").arg(kXlsMaxCols));
        for (const QString& text : row)
            if (text.size() > kXlsMaxTextLength)
                throw EXlsError(
                    QStringLiteral("单元格文字超过了 %1 个字符").arg(kXlsMaxTextLength));
    }
}

QByteArray BuildWorkbookStream(const TXlsSheet& sheet) {
    // Strings once each, in the order of their first cell.
    QHash<QString, quint32> index;
    QStringList strings;
    quint32 cells = 0;
    int lastCol = 0;
    int lastRow = 0;
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        const QStringList& row = sheet.Rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty()) continue;
            ++cells;
            lastCol = std::max(lastCol, static_cast<int>(c) + 1);
            lastRow = static_cast<int>(r) + 1;
            if (!index.contains(row[c])) {
                index.insert(row[c], static_cast<quint32>(strings.size()));
                strings.append(row[c]);
            }
        }
    }

    TBytes out;
    Bof(out, 0x0005);
    Record(out, rtCodepage, QByteArray("\xB0\x04", 2));  // 1200: UTF-16
    {
        TBytes d;
        d.U16(0);  // position
        d.U16(0);
        d.U16(0x3000);  // size
        d.U16(0x2000);
        d.U16(0x0038);  // horizontal and vertical scroll bars, sheet tabs
        d.U16(0);       // active sheet
        d.U16(0);       // first visible tab
        d.U16(1);       // selected sheets
        d.U16(600);     // tab bar width
        Record(out, rtWindow1, d.Data);
    }
    // Font index 4 is never used by the format, so five fonts give indexes 0-3 and 5.
    for (int i = 0; i < 5; ++i)
        Font(out);
    for (quint16 i = 0; i < kStyleXfCount; ++i)
        Xf(out, true);
    Xf(out, false);
    Record(out, rtStyle, QByteArray("\x00\x80\x00\xFF", 4));  // built-in "Normal" on format 0
    qsizetype sheetOffsetAt = 0;
    {
        TBytes d;
        d.U32(0);  // the sheet's BOF, set below
        d.U8(0);   // visible
        d.U8(0);   // worksheet
        d.U8(static_cast<quint8>(sheet.Name.size()));
        d.U8(0x01);
        d.Utf16(sheet.Name);
        sheetOffsetAt = out.Size() + 4;
        Record(out, rtBoundSheet, d.Data);
    }
    TSstWriter sst(out, cells, static_cast<quint32>(strings.size()));
    for (const QString& text : std::as_const(strings))
        sst.Add(text);
    sst.Finish();
    Record(out, rtEof, {});

    out.PatchU32(sheetOffsetAt, static_cast<quint32>(out.Size()));
    Bof(out, 0x0010);
    {
        TBytes d;
        d.U32(0);
        d.U32(static_cast<quint32>(lastRow));
        d.U16(0);
        d.U16(static_cast<quint16>(lastCol));
        d.U16(0);
        Record(out, rtDimensions, d.Data);
    }
    {
        TBytes d;
        d.U16(0x06B6);  // grid lines, headers, zeros, automatic grid colour, outline, selected
        d.U16(0);       // top row
        d.U16(0);       // left column
        d.U32(64);      // grid colour: automatic
        d.U16(0);       // zoom of the page-break preview: default
        d.U16(0);       // zoom: default
        d.U32(0);
        Record(out, rtWindow2, d.Data);
    }
    for (std::size_t r = 0; r < sheet.Rows.size(); ++r) {
        const QStringList& row = sheet.Rows[r];
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty()) continue;
            TBytes d;
            d.U16(static_cast<quint16>(r));
            d.U16(static_cast<quint16>(c));
            d.U16(kCellXf);
            d.U32(index.value(row[c]));
            Record(out, rtLabelSst, d.Data);
        }
    }
    Record(out, rtEof, {});
    return out.Data;
}

// ---- Compound file (version 3, 512-byte sectors) ----

constexpr int kSectorSize = 512;
constexpr quint32 kFreeSect = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSect = 0xFFFFFFFD;
constexpr quint32 kDifSect = 0xFFFFFFFC;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr int kHeaderDifat = 109;
constexpr int kIdsPerSector = kSectorSize / 4;
// Streams below this size belong to the mini stream; the workbook is padded to it instead.
constexpr qsizetype kMiniStreamCutoff = 4096;

quint32 ceilDiv(quint32 a, quint32 b) {
    return (a + b - 1) / b;
}

void DirectoryEntry(TBytes& out, const QString& name, quint8 type, quint32 child, quint32 start,
                    quint32 size) {
    const qsizetype at = out.Size();
    out.Utf16(name);
    out.Zeros(64 - (out.Size() - at));
    out.U16(static_cast<quint16>((name.size() + 1) * 2));
    out.U8(type);
    out.U8(1);  // black
    out.U32(kNoStream);
    out.U32(kNoStream);
    out.U32(child);
    out.Zeros(16 + 4 + 8 + 8);  // class id, state bits, times
    out.U32(start);
    out.U32(size);
    out.U32(0);
}

QByteArray BuildCompoundFile(QByteArray stream) {
    if (stream.size() < kMiniStreamCutoff) stream.append(kMiniStreamCutoff - stream.size(), '\0');
    const quint32 streamSectors = ceilDiv(static_cast<quint32>(stream.size()), kSectorSize);
    const quint32 dirSectors = 1;
    // Sector table and its extension sectors hold their own entries too.
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    for (;;) {
        const quint32 total = streamSectors + dirSectors + fatSectors + difatSectors;
        const quint32 fat = ceilDiv(total, kIdsPerSector);
        const quint32 difat =
            fat > kHeaderDifat ? ceilDiv(fat - kHeaderDifat, kIdsPerSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const quint32 dirStart = streamSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;

    TBytes out;
    out.Data.reserve(static_cast<qsizetype>(kSectorSize) *
                     (1 + streamSectors + dirSectors + fatSectors + difatSectors));
    // Header.
    out.Data.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    out.Zeros(16);    // class id
    out.U16(0x003E);  // minor version
    out.U16(0x0003);  // major version
    out.U16(0xFFFE);  // little-endian
    out.U16(9);       // 512-byte sectors
    out.U16(6);       // 64-byte mini sectors
    out.Zeros(6);
    out.U32(0);  // directory sectors (version 3: 0)
    out.U32(fatSectors);
    out.U32(dirStart);
    out.U32(0);  // transaction
    out.U32(static_cast<quint32>(kMiniStreamCutoff));
    out.U32(kEndOfChain);  // no mini sector table
    out.U32(0);
    out.U32(difatSectors ? difatStart : kEndOfChain);
    out.U32(difatSectors);
    for (int i = 0; i < kHeaderDifat; ++i)
        out.U32(static_cast<quint32>(i) < fatSectors ? fatStart + static_cast<quint32>(i)
                                                     : kFreeSect);

    // The workbook stream.
    out.Data.append(stream);
    out.Zeros(static_cast<qsizetype>(streamSectors) * kSectorSize - stream.size());

    // Directory: the root, the workbook, two unused entries.
    DirectoryEntry(out, QStringLiteral("Root Entry"), 5, 1, kEndOfChain, 0);
    DirectoryEntry(out, QStringLiteral("Workbook"), 2, kNoStream, 0,
                   static_cast<quint32>(stream.size()));
    for (int i = 0; i < 2; ++i) {
        out.Zeros(64 + 2 + 1 + 1);
        out.U32(kNoStream);
        out.U32(kNoStream);
        out.U32(kNoStream);
        out.Zeros(16 + 4 + 8 + 8 + 4 + 8);
    }

    // Sector table.
    const quint32 entries = fatSectors * kIdsPerSector;
    for (quint32 s = 0; s < entries; ++s) {
        if (s < streamSectors)
            out.U32(s + 1 == streamSectors ? kEndOfChain : s + 1);
        else if (s < fatStart)
            out.U32(kEndOfChain);  // the one directory sector
        else if (s < difatStart)
            out.U32(kFatSect);
        else if (s < difatStart + difatSectors)
            out.U32(kDifSect);
        else
            out.U32(kFreeSect);
    }

    // Extension of the header's sector-table list.
    quint32 listed = kHeaderDifat;
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (int i = 0; i < kIdsPerSector - 1; ++i, ++listed)
            out.U32(listed < fatSectors ? fatStart + listed : kFreeSect);
        out.U32(d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain);
    }
    return out.Data;
}

}  // namespace

QByteArray BuildXlsWorkbook(const TXlsSheet& sheet) {
    CheckSheet(sheet);
    return BuildCompoundFile(BuildWorkbookStream(sheet));
}

}  // namespace yb
