#pragma once

namespace zentavo {

// Builds the application context, opens the window and runs the event loop. Answers the
// process exit status.
int runApplication(int argc, char** argv);

}  // namespace zentavo
