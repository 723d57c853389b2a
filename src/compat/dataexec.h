#ifndef ZELQUENT_COMPAT_DATAEXEC_H
#define ZELQUENT_COMPAT_DATAEXEC_H

/**
 * Asks for permanent data-execution prevention. Linux already maps stack and heap
 * non-executable for this program, so there is nothing to switch on.
 */
void CompatEnableDataExecutionPrevention();

#endif // ZELQUENT_COMPAT_DATAEXEC_H
