// Boost.JSON compiled into the program once, as its header-only form asks,
// for the browser edition as for the native programs.
#include <boost/json/src.hpp>
