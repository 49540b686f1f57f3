/*
 * Defines, as namespace-scope QString constants built with QStringLiteral, the message texts
 * declared in the header; being globals, they are initialized at static initialization, before
 * main runs.
 */
#include "lib/UIclassic/core/utlDbConsts.h"

namespace yb {

const QString SDataSetUnidirectional = QStringLiteral("不允许在一个单向数据集上进行该操作。");
const QString STooManyColumns = QStringLiteral("Grid要求显示的列数大于了256。");
const QString SDataSetClosed = QStringLiteral("不能在一个己经关闭的数据集上执行操作。");
const QString SDeleteMultipleRecordsQuestion = QStringLiteral("是否要删除选择的记录？");
const QString SDeleteRecordQuestion = QStringLiteral("确定要删除记录吗？");
const QString SConfirmCaption = QStringLiteral("提示");
const QString SItemIndexError = QStringLiteral("项目索引超出范围");
const QString SReadError = QStringLiteral("输入流错误");
const QString SRecordIndexError = QStringLiteral("记录索引超出范围");
const QString SRowIndexError = QStringLiteral("行索引超出范围");
const QString SWriteError = QStringLiteral("输出流错误");

}  // namespace yb
