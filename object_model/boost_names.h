// The boost names that the library's own code uses unqualified. The public headers spell them out
// (boost::shared_ptr), so that a host with its own using-directives (using namespace std;) meets no
// ambiguity; our code brings them in here.
#pragma once

#include <boost/shared_ptr.hpp>

using boost::shared_ptr;
