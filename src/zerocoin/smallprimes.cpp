#include "zerocoin/smallprimes.h"

#include <climits>
#include <vector>

namespace zerocoin
{
namespace
{
/** The odd primes below the bound, grouped into runs whose product fits an unsigned long:
 *  one division of n by the product gives the remainders of the whole run. */
struct SmallPrimeRuns {
    std::vector<unsigned long> vPrimes;
    std::vector<unsigned long> vProducts;
    /** Run k holds vPrimes[vRunStart[k]] up to, not including, vPrimes[vRunStart[k + 1]]. */
    std::vector<size_t> vRunStart;

    SmallPrimeRuns()
    {
        std::vector<bool> vComposite(SMALL_PRIME_BOUND, false);
        for (unsigned long i = 3; i < SMALL_PRIME_BOUND; i += 2) {
            if (vComposite[i]) continue;
            vPrimes.push_back(i);
            for (unsigned long j = i * i; j < SMALL_PRIME_BOUND; j += 2 * i)
                vComposite[j] = true;
        }
        size_t i = 0;
        while (i < vPrimes.size()) {
            vRunStart.push_back(i);
            unsigned long nProduct = 1;
            while (i < vPrimes.size() && nProduct <= ULONG_MAX / vPrimes[i])
                nProduct *= vPrimes[i++];
            vProducts.push_back(nProduct);
        }
        vRunStart.push_back(vPrimes.size());
    }
};

const SmallPrimeRuns& Runs()
{
    // Function-local static: built on first use (concurrent first calls wait for the one
    // build), constant afterwards; never reset.
    static const SmallPrimeRuns runs;
    return runs;
}
} // namespace

bool HasSmallPrimeFactor(const CBigNum& n)
{
    // At or below the bound n may be one of the primes itself; the caller's test decides.
    if (mpz_cmp_ui(n.bn, SMALL_PRIME_BOUND) <= 0) return false;
    if (mpz_even_p(n.bn)) return true;
    const SmallPrimeRuns& runs = Runs();
    for (size_t k = 0; k < runs.vProducts.size(); k++) {
        const unsigned long nRemainder = mpz_fdiv_ui(n.bn, runs.vProducts[k]);
        for (size_t j = runs.vRunStart[k]; j < runs.vRunStart[k + 1]; j++) {
            if (nRemainder % runs.vPrimes[j] == 0) return true;
        }
    }
    return false;
}

} // namespace zerocoin
