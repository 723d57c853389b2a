#ifndef ZELQUENT_ACTIVEPROTOCOL_H
#define ZELQUENT_ACTIVEPROTOCOL_H

/** The minimum protocol version peers must speak: 70916 while
 *  SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2 is active, else 70914. */
int ActiveProtocol();

#endif // ZELQUENT_ACTIVEPROTOCOL_H
