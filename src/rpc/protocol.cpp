#include "rpc/protocol.h"

#include "allocators.h"
#include "logging.h"
#include "utilstrencodings.h"

void JSONRequest::parse(const UniValue& valRequest)
{
    if (!valRequest.isObject())
        throw JSONRPCError(RPC_INVALID_REQUEST, "Invalid Request object");
    const UniValue& request = valRequest.get_obj();

    id = find_value(request, "id");

    const UniValue& valMethod = find_value(request, "method");
    if (valMethod.isNull())
        throw JSONRPCError(RPC_INVALID_REQUEST, "Missing method");
    if (!valMethod.isStr())
        throw JSONRPCError(RPC_INVALID_REQUEST, "Method must be a string");
    method = valMethod.get_str();
    // The block template is polled constantly; its calls would drown the log.
    if (method != "getblocktemplate")
        LogIfCategory("rpc", "ThreadRPCServer method=%s\n", FilterToSafeChars(method));

    const UniValue& valParams = find_value(request, "params");
    if (valParams.isArray())
        params = valParams.get_array();
    else if (valParams.isNull())
        params = UniValue(UniValue::VARR);
    else
        throw JSONRPCError(RPC_INVALID_REQUEST, "Params must be an array");
}

UniValue JSONRPCError(int nCode, const std::string& strMessage)
{
    UniValue error(UniValue::VOBJ);
    error.pushKV("code", nCode);
    error.pushKV("message", strMessage);
    return error;
}

UniValue MakeJSONRPCReply(const UniValue& result, const UniValue& error, const UniValue& id)
{
    UniValue reply(UniValue::VOBJ);
    if (!error.isNull())
        reply.pushKV("result", NullUniValue);
    else
        reply.pushKV("result", result);
    reply.pushKV("error", error);
    reply.pushKV("id", id);
    return reply;
}

std::string WriteJSONRPCText(const UniValue& value)
{
    // The writer passes string bytes through as they are, and a label, a comment or a
    // stored record may hold any bytes: JSON must be UTF-8.
    return ReplaceInvalidUTF8(value.write()) + "\n";
}

std::string WriteJSONRPCReply(const UniValue& result, const UniValue& error, const UniValue& id)
{
    return WriteJSONRPCText(MakeJSONRPCReply(result, error, id));
}

void WipeJSONValue(const UniValue& value)
{
    // The library gives its storage only read-only; the values wiped here are never const
    // objects, and nothing reads them afterwards.
    std::string& strValue = const_cast<std::string&>(value.getValStr());
    WipeMemory(&strValue[0], strValue.size());
    if (value.isObject()) {
        for (const std::string& strKey : value.getKeys())
            WipeMemory(&const_cast<std::string&>(strKey)[0], strKey.size());
    }
    if (value.isObject() || value.isArray()) {
        for (const UniValue& element : value.getValues())
            WipeJSONValue(element);
    }
}
