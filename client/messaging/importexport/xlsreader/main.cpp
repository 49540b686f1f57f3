// ybXlsReader <file>: reads the first sheet of an .xls workbook with freexl and writes the
// cells of its used range to standard output (see XlsReaderAnswer.h). It runs as a process
// of its own so that a damaged workbook, which freexl may read or free past its buffers on,
// takes down this program only; the caller sets its memory and time limits.

#include "client/messaging/importexport/XlsReaderAnswer.h"

#include <freexl.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace yb::xlsreader;

class TAnswer {
public:
    explicit TAnswer(std::int32_t status) {
        bytes_.append(kMagic, sizeof kMagic);
        Put32(static_cast<std::uint32_t>(status));
    }
    void Put8(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void Put32(std::uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8)
            Put8(static_cast<std::uint8_t>(value >> shift));
    }
    void PutDouble(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        for (int shift = 0; shift < 64; shift += 8)
            Put8(static_cast<std::uint8_t>(bits >> shift));
    }
    void PutText(const char* text) {
        const std::size_t length = text ? std::strlen(text) : 0;
        Put32(static_cast<std::uint32_t>(length));
        bytes_.append(text ? text : "", length);
    }
    // Hands the bytes so far on once they are many: the caller reads them while the rest is
    // made, and the answer never has to be held (and grown) whole.
    void PassOnSome() {
        if (bytes_.size() >= kPassOnFrom) passOn();
    }
    int Write() {
        passOn();
        return !failed_ && std::fflush(stdout) == 0 ? 0 : 1;
    }

private:
    static constexpr std::size_t kPassOnFrom = std::size_t{64} * 1024;

    void passOn() {
        if (!failed_ && std::fwrite(bytes_.data(), 1, bytes_.size(), stdout) != bytes_.size())
            failed_ = true;
        bytes_.clear();
    }

    std::string bytes_;
    bool failed_ = false;
};

void PutCell(TAnswer& answer, const FreeXL_CellValue& cell) {
    switch (cell.type) {
        case FREEXL_CELL_INT:
            answer.Put8(kIntCell);
            answer.Put32(static_cast<std::uint32_t>(cell.value.int_value));
            return;
        case FREEXL_CELL_DOUBLE:
            answer.Put8(kDoubleCell);
            answer.PutDouble(cell.value.double_value);
            return;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            answer.Put8(kTextCell);
            answer.PutText(cell.value.text_value);
            return;
        default:
            answer.Put8(kEmptyCell);
    }
}

class TWorkbook {
public:
    ~TWorkbook() {
        if (handle_) freexl_close(handle_);
    }
    const void*& Handle() { return handle_; }

private:
    const void* handle_ = nullptr;
};

TAnswer Read(const char* fileName) {
    struct stat status {};
    if (::stat(fileName, &status) != 0) return TAnswer(FREEXL_FILE_NOT_FOUND);
    const auto fileSize = static_cast<std::uint64_t>(status.st_size);

    TWorkbook workbook;
    errno = 0;
    int rc = freexl_open(fileName, &workbook.Handle());
    // freexl gives up quietly when the memory limit refuses a claimed grid.
    if (rc == FREEXL_INSUFFICIENT_MEMORY || errno == ENOMEM) {
        TAnswer answer(kExtentOutOfProportion);
        answer.Put32(0);
        answer.Put32(0);
        return answer;
    }
    if (rc != FREEXL_OK) return TAnswer(rc);
    unsigned int sheets = 0;
    rc = freexl_get_info(workbook.Handle(), FREEXL_BIFF_SHEET_COUNT, &sheets);
    if (rc != FREEXL_OK) return TAnswer(rc);
    if (sheets == 0) return TAnswer(kNoCells);
    unsigned int rows = 0;
    unsigned short columns = 0;
    rc = freexl_select_active_worksheet(workbook.Handle(), 0);
    if (rc == FREEXL_OK) rc = freexl_worksheet_dimensions(workbook.Handle(), &rows, &columns);
    if (rc != FREEXL_OK) return TAnswer(rc);
    if (std::uint64_t{rows} * columns > MaxClaimedCells(fileSize)) {
        TAnswer answer(kExtentOutOfProportion);
        answer.Put32(rows);
        answer.Put32(columns);
        return answer;
    }

    // freexl counts rows and columns from 0 whatever the sheet holds: find the used range.
    bool any = false;
    unsigned firstRow = 0;
    unsigned lastRow = 0;
    unsigned short firstColumn = 0;
    unsigned short lastColumn = 0;
    for (unsigned r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(workbook.Handle(), r, c, &cell) != FREEXL_OK ||
                cell.type == FREEXL_CELL_NULL)
                continue;
            if (!any) {
                firstRow = r;
                firstColumn = c;
                lastColumn = c;
                any = true;
            }
            lastRow = r;
            firstColumn = std::min(firstColumn, c);
            lastColumn = std::max(lastColumn, c);
        }
    }
    if (!any) return TAnswer(kNoCells);

    TAnswer answer(kCells);
    answer.Put32(lastRow - firstRow + 1);
    answer.Put32(static_cast<std::uint32_t>(lastColumn - firstColumn + 1));
    for (unsigned r = firstRow; r <= lastRow; ++r) {
        for (unsigned c = firstColumn; c <= lastColumn; ++c) {
            FreeXL_CellValue cell{};
            if (freexl_get_cell_value(workbook.Handle(), r, static_cast<unsigned short>(c),
                                      &cell) != FREEXL_OK)
                cell.type = FREEXL_CELL_NULL;
            PutCell(answer, cell);
        }
        answer.PassOnSome();
    }
    return answer;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: ybXlsReader <file.xls>\n", stderr);
        return 2;
    }
    // A pipe of a megabyte lets the walk run ahead of the caller's decoding instead of
    // waiting for it every 64 KB (refused quietly where the system's limit is lower).
    ::fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
    return Read(argv[1]).Write();
}
