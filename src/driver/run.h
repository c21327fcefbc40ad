// The run driver: owns every setting and container and runs the stages in their fixed order.
#pragma once

// Runs the whole program on the command line; returns the exit status of a completed run.
// Every stop on bad input or a refused option ends the process inside the stage with status 1.
// On more than one rank, rank 0 runs the stages and the others compute the match scores of the
// tasks it deals them (common/ranks.h).
int runTandrel(int argc, char** argv);
