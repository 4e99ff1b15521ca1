#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
    return rw::app::run_guarded([&] { return rw::app::run_cli(args, std::cout, std::cerr); }, std::cerr);
}
