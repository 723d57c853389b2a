#ifndef ZELQUENT_MASTERNODE_SPORK_H
#define ZELQUENT_MASTERNODE_SPORK_H

#include <cstdint>

/**
 * Sporks: network switches and values signed with the network's spork key. Most values
 * are a time from which a feature is on; the default 4070908800 (2099-01-01) keeps it off.
 *
 * The layers below the masternode layer read sporks through this seam: start-up installs
 * the spork manager (CSporkManager, sporkmanager.h), which answers GetSporkValue; the
 * default source answers as the manager does with no signed spork known: the built-in
 * default of each spork.
 */

static const int SPORK_2_VEXLITX = 10001;
static const int SPORK_3_VEXLITX_BLOCK_FILTERING = 10002;
static const int SPORK_5_MAX_VALUE = 10004;
static const int SPORK_7_MASTERNODE_SCANNING = 10006;
static const int SPORK_8_MASTERNODE_PAYMENT_ENFORCEMENT = 10007;
static const int SPORK_9_MASTERNODE_BUDGET_ENFORCEMENT = 10008;
static const int SPORK_10_MASTERNODE_PAY_UPDATED_NODES = 10009;
static const int SPORK_13_ENABLE_SUPERBLOCKS = 10012;
static const int SPORK_14_NEW_PROTOCOL_ENFORCEMENT = 10013;
static const int SPORK_15_NEW_PROTOCOL_ENFORCEMENT_2 = 10014;
static const int SPORK_16_ZEROCOIN_MAINTENANCE_MODE = 10015;

/** The built-in value of a spork; -1 for an id outside the table. */
int64_t GetSporkDefaultValue(int nSporkId);

class CSporkSource
{
public:
    virtual ~CSporkSource() = default;
    /** The spork's current value; -1 for an unknown id. */
    virtual int64_t GetSporkValue(int nSporkId) const = 0;
};

/** No signed spork known: every spork at its default; an unknown id is logged
 *  ("%s : Unknown Spork %d\n") and gives -1. */
class CDefaultSporkSource : public CSporkSource
{
public:
    int64_t GetSporkValue(int nSporkId) const override;
};

/**
 * The installed source (the default one until something else is installed). Owner:
 * start-up installs the spork manager once it exists; tests install fakes. The pointer
 * is atomic; the object must outlive its installation. Null reinstalls the default.
 */
CSporkSource& GetSporkSource();
void SetSporkSource(CSporkSource* pSource);

/** The installed source's value for the id. */
int64_t GetSporkValue(int nSporkId);

/** False when the value is -1; else whether it is a time strictly before now
 *  (GetTimeOrMock). */
bool IsSporkActive(int nSporkId);

#endif // ZELQUENT_MASTERNODE_SPORK_H
