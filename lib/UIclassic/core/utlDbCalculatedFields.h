#pragma once

// The calculated fields of the data controller: definitions "[triggers :] RESULT =
// expression" parsed into TtlExpressionParameters, and TtlExpressionCalculator, which
// computes the result fields while a record is edited and for every record the controller
// loads. The controller makes one on first use; the data-aware grid notes the field left and
// its view recalculates an edited record before posting it.

#include "lib/UIclassic/core/ugdClasses.h"
#include "lib/UIclassic/core/utlExpressionParser.h"
#include "lib/UIclassic/core/utlExpressions.h"
#include "platform/data/DB.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace yb {

class TtlCustomDbDataController;

class TtlExpressionCalculator;

// One parsed definition "[triggers :] RESULT = expression" and the dataset fields it names.
class TtlExpressionParameters : public TObject {
public:
    TtlExpressionParameters(TtlExpressionCalculator& calculator, const QString& text);

    // Splits the text again and looks its fields up anew.
    void Define(const QString& text);
    // A source field that is a trigger, or any source field when there are no triggers.
    bool DependsOn(const TField* field) const;
    // Stores the expression's value in the result field.
    void Calculate();

    const TtlExpressionParser& Parser() const { return parser_; }
    const QStringList& SourceNames() const { return sourceNames_; }
    const std::vector<TField*>& SourceFields() const { return sourceFields_; }
    const std::vector<TField*>& TriggerFields() const { return triggerFields_; }

private:
    TtlExpressionCalculator* calculator_;
    TtlExpressionParser parser_;
    TField* resultField_ = nullptr;
    std::vector<TField*> sourceFields_;
    QStringList sourceNames_;
    std::vector<TField*> triggerFields_;
};

// Computes dataset fields from other fields of the record: the definitions recomputed while
// a record is edited, and the load-time ones computed for every record the controller
// loads. Owns the parsed definitions of both lists.
class TtlExpressionCalculator : public TObject {
public:
    explicit TtlExpressionCalculator(TtlCustomDbDataController& controller);
    ~TtlExpressionCalculator() override;
    TtlExpressionCalculator(const TtlExpressionCalculator&) = delete;
    TtlExpressionCalculator& operator=(const TtlExpressionCalculator&) = delete;

    TgdEventStringList& Definitions() { return definitions_; }
    TgdEventStringList& LoadTimeDefinitions() { return loadTime_; }

    bool Active() const;
    bool HasLoadTimeDefinitions() const { return loadTime_.Count() > 0; }
    // Any definition at all: an edited record then holds calculated values.
    bool HasDefinitions() const { return definitions_.Count() > 0 || loadTime_.Count() > 0; }
    // The values an edit may have changed: the definitions depending on the noted field,
    // then the load-time ones.
    void RecalculateEdited();
    void CalculateLoadTime();
    // Processes the field noted before, then notes this one.
    void NoteChangedField(TField* field);
    // Recomputes the definitions that depend on the noted field of a modified record.
    void RecalculateNoted();
    void Rebind();
    TtlExpressionPtr Resolve(const QString& identifier) const;
    TDataSet* DataSet() const;

private:
    void listChanged(TgdEventStringList& list, const TgdStringListEventObj& change);
    void parseEntry(TgdEventStringList& list, int index);
    void freeParameters(TObject* object);

    TtlCustomDbDataController* controller_;
    TgdEventStringList definitions_;
    TgdEventStringList loadTime_;
    std::vector<std::unique_ptr<TtlExpressionParameters>> owned_;
    TField* noted_ = nullptr;
};

}  // namespace yb
