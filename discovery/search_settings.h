// What the search keeps in the monitor's registry key: the model filter
// ("SearchModel_1", "SearchModel_2", …) and the list's column widths
// ("Column00" to "Column02").
#pragma once
#include "discovery/search_results.h"

const int kResultColumns = 3;

void ReadModelFilter(ModelFilter* filter);
// Missing or unusable values give the defaults 110, 110, 138.
void ReadColumnWidths(int widths[kResultColumns]);
void WriteColumnWidths(const int widths[kResultColumns]);
