-- Indexes for the card picker's prefix search on card numbers and serials.
create index if not exists ix_t_fkb_tjkh_lower on t_fkb (lower(tjkh) text_pattern_ops);
create index if not exists ix_t_fkb_kbh_lower on t_fkb (lower(kbh) text_pattern_ops);
-- Card numbers and serials are no longer searched through trigrams.
drop index if exists ix_t_fkb_tjkh_trgm;
drop index if exists ix_t_fkb_kbh_trgm;
-- Two-character searches, which have no trigram: the pairs of neighbouring characters of
-- a card's name and phone that hold a character beyond printable ASCII (the pairs of
-- Chinese names; a phone's digits make none), in a GIN index.
create or replace function t_fkb_pairs(a text, b text) returns text[] language sql immutable parallel safe as $$ select coalesce(array_agg(distinct p), '{}') from (select substr(v, n, 2) as p from unnest(array[a, b]) as v, generate_series(1, length(v) - 1) as n) s where p ~ '[^ -~]' $$;
create index if not exists ix_t_fkb_pairs on t_fkb using gin (t_fkb_pairs(xm, lxdh));
delete from schema_version;
insert into schema_version (version) values (4);
