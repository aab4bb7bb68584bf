#pragma once

#include <vector>

// The pixel columns, counted from the first position's column, at which a slider of the
// positions minimum..maximum spread over `span` pixels places its positions: each column
// once, in increasing order. At most span + 1 columns, however many positions there are.
std::vector<int> TickColumns(int minimum, int maximum, int span);
