#include "console/console.hpp"
#include "interview/interview.hpp"

int main() {
    mvgen::startConsole();
    mvgen::runInterview();
}
