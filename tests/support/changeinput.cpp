// Linked into test builds of the programs: when QORLITH_TEST_CHANGE_INPUT names a file, the first
// file the program reads whole gets that file's content while it is being read.
#include "tests/support/changewhileread.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

namespace {

std::unique_ptr<qorlith::test::ChangeWhileRead> changeFromEnvironment() {
    const char* from = std::getenv("QORLITH_TEST_CHANGE_INPUT");
    if (!from)
        return nullptr;
    std::ifstream in(from, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return std::make_unique<qorlith::test::ChangeWhileRead>(std::move(bytes));
}

const std::unique_ptr<qorlith::test::ChangeWhileRead> change = changeFromEnvironment();

} // namespace
