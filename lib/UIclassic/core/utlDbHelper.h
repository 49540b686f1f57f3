#pragma once

// The data controller of the data-aware grid and what it is made of: the fields and the data
// provider over a dataset, the sorting fields, the focus, the summaries, the incremental
// search, the calculated fields (TtlExpressionCalculator) and the filter criteria over the
// controller's fields. The grid view (utlDbGridView) and through it the data-aware grid
// (lib/UIclassic/utlDbGrids) drive a TtlCustomDbDataController.
//
// Its parts: utlDbFields.h (fields and readers), utlDbDataProvider.h (the dataset side),
// utlDbSorting.h, utlDbSummaries.h, utlDbSearch.h, utlDbCalculatedFields.h,
// utlDbFilterCriteria.h and utlDbDataController.h (the controller itself).

#include "lib/UIclassic/core/utlDbCalculatedFields.h"  // IWYU pragma: export
#include "lib/UIclassic/core/utlDbDataController.h"    // IWYU pragma: export
#include "lib/UIclassic/core/utlDbDataProvider.h"      // IWYU pragma: export
#include "lib/UIclassic/core/utlDbFields.h"            // IWYU pragma: export
#include "lib/UIclassic/core/utlDbFilterCriteria.h"    // IWYU pragma: export
#include "lib/UIclassic/core/utlDbSearch.h"            // IWYU pragma: export
#include "lib/UIclassic/core/utlDbSorting.h"           // IWYU pragma: export
#include "lib/UIclassic/core/utlDbSummaries.h"         // IWYU pragma: export
