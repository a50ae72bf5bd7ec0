#ifndef RAMULUS_APP_DEMOCOMMAND_H
#define RAMULUS_APP_DEMOCOMMAND_H

// `ramulus demo`: the whole road on a synthetic phantom -- phantom, analyze,
// territories, relabel -- then a picture of the cleaned tree and a table of
// the time each stage took.
class DemoCommand
{
public:
  static const char* help();
  static int run(int argc, char** argv);
};

#endif
