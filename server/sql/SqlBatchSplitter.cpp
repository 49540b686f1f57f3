/*
 * Breaks relay SQL into GO batches at token level. The text is tokenized once; each token either
 * is a separator GO, which closes the current batch, or is appended to it. A batch is kept only
 * when it holds a statement.
 */
#include "server/sql/SqlBatchSplitter.h"

namespace yb {

namespace {

bool IsLineBlank(const SqlToken& token) {
    return token.Kind == SqlTokenKind::Blank;
}

// Whether the word at `index` stands alone on its line.
bool IsSeparatorLine(const QList<SqlToken>& tokens, qsizetype index) {
    // Example: line break, blank, GO, blank, line break is a separator, but "GO;" is not, because
    // ";" is not a Blank token.
    if (!tokens[index].IsWord(u"GO")) return false;
    for (qsizetype i = index - 1; i >= 0 && tokens[i].Kind != SqlTokenKind::LineBreak; --i) {
        if (!IsLineBlank(tokens[i])) return false;
    }
    for (qsizetype i = index + 1; i < tokens.size() && tokens[i].Kind != SqlTokenKind::LineBreak;
         ++i) {
        if (!IsLineBlank(tokens[i])) return false;
    }
    return true;
}

bool HasStatement(const SqlBatch& batch) {
    for (const auto& token : batch) {
        if (!token.IsInsignificant() && !token.IsSymbol(u";")) return true;
    }
    return false;
}

}  // namespace

QList<SqlBatch> SplitSqlBatches(QStringView text) {
    const QList<SqlToken> tokens = TokenizeSql(text);
    QList<SqlBatch> batches;
    SqlBatch current;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (IsSeparatorLine(tokens, i)) {
            if (HasStatement(current)) batches.append(std::move(current));
            // Resets current after the move, so the next batch starts empty.
            current.clear();
            continue;
        }
        current.append(tokens[i]);
    }
    if (HasStatement(current)) batches.append(std::move(current));
    return batches;
}

}  // namespace yb
