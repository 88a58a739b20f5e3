
-- Substring search of the card and item pickers: trigram indexes serve "like '%text%'"
-- and "ilike 'text%'" alike. pg_trgm comes with the server (contrib); it is a trusted
-- extension, so the database's owner may create it.
create extension if not exists pg_trgm;
create index ix_t_fkb_xm_trgm on t_fkb using gin (xm gin_trgm_ops);
create index ix_t_fkb_lxdh_trgm on t_fkb using gin (lxdh gin_trgm_ops);
create index ix_t_jcxmb_tjmc_trgm on t_jcxmb using gin (tjmc gin_trgm_ops);
create index ix_t_jcxmb_pyzjh_trgm on t_jcxmb using gin (pyzjh gin_trgm_ops);
-- The card picker's prefix search on card numbers and serials, "lower(tjkh) like
-- lower(:text)" (which is what ilike does), reads these as a range of bytes whatever the
-- database's collation (trigram indexes would read the long postings of the digits every
-- card number shares).
create index ix_t_fkb_tjkh_lower on t_fkb (lower(tjkh) text_pattern_ops);
create index ix_t_fkb_kbh_lower on t_fkb (lower(kbh) text_pattern_ops);
-- Two-character searches, which have no trigram: the pairs of neighbouring characters of
-- a card's name and phone that hold a character beyond printable ASCII (the pairs of
-- Chinese names; a phone's digits make none), in a GIN index.
create function t_fkb_pairs(a text, b text) returns text[] language sql immutable parallel safe as $$ select coalesce(array_agg(distinct p), '{}') from (select substr(v, n, 2) as p from unnest(array[a, b]) as v, generate_series(1, length(v) - 1) as n) s where p ~ '[^ -~]' $$;
create index ix_t_fkb_pairs on t_fkb using gin (t_fkb_pairs(xm, lxdh));
