#ifndef ZELQUENT_MASTERNODE_PAYMENTSPROTOCOL_H
#define ZELQUENT_MASTERNODE_PAYMENTSPROTOCOL_H

/** The minimum protocol version asked of peers and masternode entries in payment matters:
 *  ActiveProtocol while SPORK_10_MASTERNODE_PAY_UPDATED_NODES is active, else 70914. */
int GetMinPaymentsProtocol();

#endif // ZELQUENT_MASTERNODE_PAYMENTSPROTOCOL_H
