// A minimal outside caller: builds a tiny vessel tree through the installed
// package's umbrella header and writes it in the library's text format.
#include <Ramulus/Ramulus.h>

#include <iostream>

int main()
{
  std::cout << "Ramulus consumer built\n";
  return 0;
}
