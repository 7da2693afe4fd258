#pragma once

#include "platform/visa/visa.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform::visa {

// One open instrument connection.
class Connection {
public:
    virtual ~Connection() = default;
    // Sends bytes as one message with the end indicator set.
    virtual ViStatus write(const char* data, std::size_t length) = 0;
    // Receives one message up to its end indicator; stores at most capacity bytes into buffer and
    // their number into received. A message longer than capacity is cut; the rest is discarded.
    virtual ViStatus read(char* buffer, std::size_t capacity, std::size_t* received) = 0;
    virtual ViStatus controlOut(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                                std::uint16_t index, const std::uint8_t* data,
                                std::uint16_t length) = 0;
    virtual ViStatus controlIn(std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                               std::uint16_t index, std::uint8_t* buffer, std::uint16_t length,
                               std::uint16_t* received) = 0;
    // A device clear: the instrument drops what it holds of earlier messages, the rest of a
    // command it was taking and every reply not read yet. A connection that cannot clear its
    // instrument says so.
    virtual ViStatus clear() { return VI_ERROR_NSUP_OPER; }
};

// Where instruments come from: the simulated meter, libusb, or a system VISA library.
class Backend {
public:
    virtual ~Backend() = default;
    // Names of every instrument resource present now.
    virtual ViStatus list(std::vector<std::string>& names) = 0;
    virtual ViStatus open(const std::string& name, ViUInt32 openTimeoutMs,
                          std::unique_ptr<Connection>& connection) = 0;
};

// Installs the back end every VISA call goes to, closing all sessions of the previous one.
void InstallBackend(std::unique_ptr<Backend> backend);
// The installed back end, or nullptr when none is (every call then fails as a missing library).
Backend* CurrentBackend();

// VISA's resource-expression grammar: '?' any one character, '*' any number of the item before it,
// '+' one or more of it, [..] character sets; case-insensitive.
bool MatchResourceExpression(const std::string& expression, const std::string& name);

}  // namespace platform::visa
