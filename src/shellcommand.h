#ifndef ZELQUENT_SHELLCOMMAND_H
#define ZELQUENT_SHELLCOMMAND_H

#include <string>

/**
 * Runs strCommand through the system shell and waits for it; a non-zero status is
 * logged. The caller builds the text and is responsible for what goes into it.
 */
void runCommand(const std::string& strCommand);

/**
 * runCommand on a detached thread of its own ("zelquent-notify"), in no thread group, so
 * the caller never waits for the command; commands started one after another may
 * overlap. A thread that cannot be started is logged and the command dropped.
 */
void runCommandDetached(const std::string& strCommand);

#endif // ZELQUENT_SHELLCOMMAND_H
