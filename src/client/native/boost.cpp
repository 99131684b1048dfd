// The compiled parts of Boost.Asio (with its TLS) and Boost.Beast, once for
// the program rather than in every file that uses them.
#include <boost/asio/impl/src.hpp>
#include <boost/asio/ssl/impl/src.hpp>
#include <boost/beast/src.hpp>
