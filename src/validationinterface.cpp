#include "validationinterface.h"

#include <boost/bind/bind.hpp>

using boost::placeholders::_1;
using boost::placeholders::_2;

CMainSignals& GetMainSignals()
{
    static CMainSignals g_signals;
    return g_signals;
}

void RegisterValidationInterface(CValidationInterface* pwalletIn)
{
    CMainSignals& signals = GetMainSignals();
    signals.UpdatedBlockTip.connect(boost::bind(&CValidationInterface::UpdatedBlockTip, pwalletIn, _1));
    signals.SyncTransaction.connect(boost::bind(&CValidationInterface::SyncTransaction, pwalletIn, _1, _2));
    signals.NotifyTransactionLock.connect(boost::bind(&CValidationInterface::NotifyTransactionLock, pwalletIn, _1));
    signals.UpdatedTransaction.connect(boost::bind(&CValidationInterface::UpdatedTransaction, pwalletIn, _1));
    signals.SetBestChain.connect(boost::bind(&CValidationInterface::SetBestChain, pwalletIn, _1));
    signals.Inventory.connect(boost::bind(&CValidationInterface::Inventory, pwalletIn, _1));
    signals.ResendWalletTransactions.connect(boost::bind(&CValidationInterface::ResendWalletTransactions, pwalletIn));
    signals.BlockChecked.connect(boost::bind(&CValidationInterface::BlockChecked, pwalletIn, _1, _2));
    signals.BlockFound.connect(boost::bind(&CValidationInterface::BlockFound, pwalletIn, _1));
}

void UnregisterValidationInterface(CValidationInterface* pwalletIn)
{
    CMainSignals& signals = GetMainSignals();
    signals.BlockFound.disconnect(boost::bind(&CValidationInterface::BlockFound, pwalletIn, _1));
    signals.BlockChecked.disconnect(boost::bind(&CValidationInterface::BlockChecked, pwalletIn, _1, _2));
    signals.ResendWalletTransactions.disconnect(boost::bind(&CValidationInterface::ResendWalletTransactions, pwalletIn));
    signals.Inventory.disconnect(boost::bind(&CValidationInterface::Inventory, pwalletIn, _1));
    signals.SetBestChain.disconnect(boost::bind(&CValidationInterface::SetBestChain, pwalletIn, _1));
    signals.UpdatedTransaction.disconnect(boost::bind(&CValidationInterface::UpdatedTransaction, pwalletIn, _1));
    signals.NotifyTransactionLock.disconnect(boost::bind(&CValidationInterface::NotifyTransactionLock, pwalletIn, _1));
    signals.SyncTransaction.disconnect(boost::bind(&CValidationInterface::SyncTransaction, pwalletIn, _1, _2));
    signals.UpdatedBlockTip.disconnect(boost::bind(&CValidationInterface::UpdatedBlockTip, pwalletIn, _1));
}

void UnregisterAllValidationInterfaces()
{
    CMainSignals& signals = GetMainSignals();
    signals.BlockFound.disconnect_all_slots();
    signals.BlockChecked.disconnect_all_slots();
    signals.ResendWalletTransactions.disconnect_all_slots();
    signals.Inventory.disconnect_all_slots();
    signals.SetBestChain.disconnect_all_slots();
    signals.UpdatedTransaction.disconnect_all_slots();
    signals.NotifyTransactionLock.disconnect_all_slots();
    signals.SyncTransaction.disconnect_all_slots();
    signals.UpdatedBlockTip.disconnect_all_slots();
}

void SyncWithWallets(const CTransaction& tx, const CBlock* pblock)
{
    GetMainSignals().SyncTransaction(tx, pblock);
}
